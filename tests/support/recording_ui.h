// The user interface of the unit tests: records every message box and status text the logic
// shows, and answers its questions from a script (Yes, or OK, when the script has run out).
#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

struct RecordedBox {
    WindowRef owner;
    std::string text;
    std::string caption;
    unsigned style;
};

class RecordingUi final : public UserInterface {
public:
    std::vector<RecordedBox> boxes;
    std::deque<int> answers;
    // Every status text in order as (part, text), and per part.
    std::vector<std::pair<int, std::string>> statusTexts;
    std::vector<std::string> status[3];

    int MessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                   unsigned style) override {
        boxes.push_back({owner, text, caption, style});
        unsigned buttons = style & 0xF;
        if (buttons == MbOkCancel)
            return answers.empty() ? IdOk : Next();
        if (buttons != MbYesNo && buttons != MbYesNoCancel)
            return IdOk;
        if (answers.empty())
            return IdYes;
        return Next();
    }
    int Next() {
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetProgressText(const std::string &) override {}
    void SetProgressSecondLine(const std::string &) override {}
    void CloseProgress() override {}
    void RequestRepaint(WindowRef) override {}
    void EnableWindow(WindowRef, bool) override {}
    void Beep() override {}
    void SetStatusText(int part, const std::string &text) override {
        statusTexts.push_back({part, text});
        if (part >= 0 && part < 3)
            status[part].push_back(text);
    }
    void LockOperation() override {}
    void UnlockOperation() override {}

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedBox &b : boxes)
            texts.push_back(b.text);
        return texts;
    }
    std::string LastStatus() const { return status[0].empty() ? "" : status[0].back(); }
};
