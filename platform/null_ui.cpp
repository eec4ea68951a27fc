// The null user interface: answers every question with its default button and shows nothing,
// so the core runs headless (command-line tool, tests that do not care about the screen).
#include "platform/ui.h"

namespace {
class NullUserInterface final : public UserInterface {
public:
    int ShowMessageBox(WindowRef, const std::string &, const std::string &,
                       unsigned style) override {
        switch (style & 0xF) {
        case MbYesNo:
        case MbYesNoCancel:
            return IdYes;
        default:
            return IdOk;
        }
    }
    void SetProgressText(const std::string &) override {}
    void SetProgressSecondLine(const std::string &) override {}
    void CloseProgress() override {}
    void RequestRepaint(WindowRef) override {}
    void EnableWindow(WindowRef, bool) override {}
    void Beep() override {}
    void SetStatusText(int, const std::string &) override {}
    void LockOperation() override {}
    void UnlockOperation() override {}
};

NullUserInterface nullUi;
UserInterface *currentUi = &nullUi;
} // namespace

UserInterface &Ui() {
    return *currentUi;
}
void SetUi(UserInterface *ui) {
    currentUi = ui ? ui : &nullUi;
}
