// The user interface of the operation tests: every seam call an operation makes, in order, so that
// a test can tell what the user saw and when (a box before or after the progress window closed).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

struct OperationUi final : UserInterface {
    struct Box {
        std::string text;
        unsigned style;
        bool progressOpen; // whether the progress window was still open when the box came
        bool mainEnabled;  // whether the main window was enabled then
    };
    std::vector<Box> boxes;
    std::vector<std::string> progressTexts;
    std::vector<std::string> secondLines;
    // Every call by name ("box", "text", "second", "close", "enable", "lock", "unlock").
    std::vector<std::string> calls;
    bool progressOpen = true;
    bool mainEnabled = false;
    int locks = 0, unlocks = 0;
    // The answers to Yes/No questions, in order; the question's default once they run out.
    std::vector<int> answers;
    // Called when the progress window is asked to close: what the line holds at the finish.
    std::function<void()> onClose;

    int ShowMessageBox(WindowRef, const std::string &text, const std::string &caption,
                       unsigned style) override {
        if (caption != AppCaption)
            boxes.push_back({"wrong caption: " + caption, style, progressOpen, mainEnabled});
        boxes.push_back({text, style, progressOpen, mainEnabled});
        calls.push_back("box");
        const unsigned buttons = style & 0xF;
        if (buttons != MbYesNo && buttons != MbYesNoCancel)
            return IdOk;
        if (answers.empty())
            return style & MbDefButton2 ? IdNo : IdYes;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void SetProgressText(const std::string &text) override {
        progressTexts.push_back(text);
        calls.push_back("text");
    }
    void SetProgressSecondLine(const std::string &text) override {
        secondLines.push_back(text);
        calls.push_back("second");
    }
    void CloseProgress() override {
        if (onClose)
            onClose();
        progressOpen = false;
        calls.push_back("close");
    }
    void RequestRepaint(WindowRef) override {}
    void EnableWindow(WindowRef, bool enable) override {
        mainEnabled = enable;
        calls.push_back(enable ? "enable" : "disable");
    }
    void Beep() override { calls.push_back("beep"); }
    void SetStatusText(int, const std::string &) override {}
    void LockOperation() override {
        ++locks;
        calls.push_back("lock");
    }
    void UnlockOperation() override {
        ++unlocks;
        calls.push_back("unlock");
    }

    // Ready for the next operation: the progress window open, the main window disabled.
    void Reset() {
        boxes.clear();
        progressTexts.clear();
        secondLines.clear();
        calls.clear();
        progressOpen = true;
        mainEnabled = false;
        locks = unlocks = 0;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const Box &b : boxes)
            texts.push_back(b.text);
        return texts;
    }
};
