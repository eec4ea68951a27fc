// The null user interface: answers every question with its default button and shows nothing, so
// the core runs headless. It is the interface in use until another is installed, and the base
// of the interfaces that change only some of its calls (the command-line tool's console, the
// tests' recorder).
#pragma once
#include "platform/ui.h"

class NullUserInterface : public UserInterface {
public:
    // Yes for a Yes/No (or Yes/No/Cancel) question, No when it makes No the default; OK for every
    // other box.
    int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                       unsigned style) override;
    void SetProgressText(const std::string &text) override;
    void SetProgressSecondLine(const std::string &text) override;
    void SetProgressAmount(uint64_t done, uint64_t total) override;
    void CloseProgress() override;
    void RequestRepaint(WindowRef window) override;
    void EnableWindow(WindowRef window, bool enable) override;
    void Beep() override;
    void SetStatusText(int part, const std::string &text) override;
    void LockOperation() override;
    void UnlockOperation() override;
};
