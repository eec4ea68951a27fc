// A user interface that records message boxes and status texts for the device tests.
#pragma once
#include <string>
#include <vector>

#include "platform/ui.h"

struct RecordedBox {
    std::string text;
    std::string caption;
    unsigned style;
};

class DevicesUi final : public UserInterface {
public:
    std::vector<RecordedBox> boxes;
    std::vector<std::string> status[3];

    int MessageBox(WindowRef, const std::string &text, const std::string &caption,
                   unsigned style) override {
        boxes.push_back({text, caption, style});
        return IdOk;
    }
    void SetProgressText(const std::string &) override {}
    void SetProgressSecondLine(const std::string &) override {}
    void CloseProgress() override {}
    void RequestRepaint(WindowRef) override {}
    void EnableWindow(WindowRef, bool) override {}
    void Beep() override {}
    void SetStatusText(int part, const std::string &text) override {
        if (part >= 0 && part < 3)
            status[part].push_back(text);
    }
    void LockOperation() override {}
    void UnlockOperation() override {}

    std::string LastStatus() const { return status[0].empty() ? "" : status[0].back(); }
};
