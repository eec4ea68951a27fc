// A user interface that holds back the end of an operation: one step of a longer operation (a
// read-back before a write, a compare before its difference list) runs its usual worker, whose
// finish would close the progress window and give the main window back too early.
#pragma once
#include <string>

#include "platform/ui.h"

// Passes every call on to `inner` except the progress window's close and the enabling of
// `mainWindow`; with `quietBoxes` the boxes are kept as text (lastBox) and answered with their
// default instead of shown, except questions when `passQuestions` (the user answers them, and
// they are not kept). Installed with SetUi for the length of the step only: the GUI thread
// does nothing with the interface meanwhile, as the main window is disabled.
class HeldFinish : public UserInterface {
public:
    HeldFinish(UserInterface &inner, WindowRef mainWindow, bool quietBoxes,
               bool passQuestions = false)
        : inner_(inner), mainWindow_(mainWindow), quietBoxes_(quietBoxes),
          passQuestions_(passQuestions) {}
    int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                       unsigned style) override;
    void SetProgressText(const std::string &text) override { inner_.SetProgressText(text); }
    void SetProgressSecondLine(const std::string &text) override {
        inner_.SetProgressSecondLine(text);
    }
    void SetProgressAmount(uint64_t done, uint64_t total) override {
        inner_.SetProgressAmount(done, total);
    }
    void CloseProgress() override {}
    void RequestRepaint(WindowRef window) override { inner_.RequestRepaint(window); }
    void EnableWindow(WindowRef window, bool enable) override;
    void Beep() override { inner_.Beep(); }
    void SetStatusText(int part, const std::string &text) override {
        inner_.SetStatusText(part, text);
    }
    void LockOperation() override { inner_.LockOperation(); }
    void UnlockOperation() override { inner_.UnlockOperation(); }

    std::string lastBox; // the last box's text, shown or not
    unsigned lastStyle = 0;

private:
    UserInterface &inner_;
    WindowRef mainWindow_;
    bool quietBoxes_;
    bool passQuestions_;
};

// Installs a HeldFinish over the interface in use for the life of the object.
class ScopedHeldFinish {
public:
    ScopedHeldFinish(WindowRef mainWindow, bool quietBoxes, bool passQuestions = false)
        : inner_(Ui()), held(inner_, mainWindow, quietBoxes, passQuestions) {
        SetUi(&held);
    }
    ~ScopedHeldFinish() { SetUi(&inner_); }
    ScopedHeldFinish(const ScopedHeldFinish &) = delete;
    ScopedHeldFinish &operator=(const ScopedHeldFinish &) = delete;

private:
    UserInterface &inner_;

public:
    HeldFinish held;
};
