// The null user interface, and the choice of the interface in use.
#include "platform/null_ui.h"

// Message boxes are answered from their style alone and the other calls do nothing, so no caller
// waits for a person. The interface in use is one pointer shared by the whole program, read
// through Ui and changed by SetUi.
int NullUserInterface::ShowMessageBox(WindowRef, const std::string &, const std::string &,
                                      unsigned style) {
    // The low four bits hold the button set; icon and default-button flags lie above them.
    switch (style & 0xF) {
    case MbYesNo:
    case MbYesNoCancel:
        return style & MbDefButton2 ? IdNo : IdYes;
    default:
        return IdOk;
    }
}
void NullUserInterface::SetProgressText(const std::string &) {}
void NullUserInterface::SetProgressSecondLine(const std::string &) {}
void NullUserInterface::SetProgressAmount(uint64_t, uint64_t) {}
void NullUserInterface::CloseProgress() {}
void NullUserInterface::RequestRepaint(WindowRef) {}
void NullUserInterface::EnableWindow(WindowRef, bool) {}
void NullUserInterface::Beep() {}
void NullUserInterface::SetStatusText(int, const std::string &) {}
void NullUserInterface::LockOperation() {}
void NullUserInterface::UnlockOperation() {}

namespace {
NullUserInterface nullUi;
UserInterface *currentUi = &nullUi;
} // namespace

UserInterface &Ui() {
    return *currentUi;
}
// Null brings back the null interface, so Ui always has an object to return. The pointer is not
// owned: `ui` must outlive its use.
void SetUi(UserInterface *ui) {
    currentUi = ui ? ui : &nullUi;
}
