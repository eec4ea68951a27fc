// The operations tests' user interface and launch host: every call to either lands in one list
// of events in the order it was made, so that a test reads a command's whole course at once.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "operations/launch_host.h"
#include "platform/ui.h"

struct OperationsUi final : UserInterface {
    std::vector<std::string> events;
    std::deque<int> answers; // for OK/Cancel boxes; OK when empty
    bool mainEnabled = true;
    int locks = 0;

    int MessageBox(WindowRef, const std::string &text, const std::string &,
                   unsigned style) override {
        events.push_back("box " + text);
        if ((style & 0xF) != MbOkCancel || answers.empty())
            return IdOk;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetProgressText(const std::string &text) override { events.push_back("text " + text); }
    void SetProgressSecondLine(const std::string &text) override {
        events.push_back("line2 " + text);
    }
    void CloseProgress() override { events.push_back("close"); }
    void RequestRepaint(WindowRef) override { events.push_back("repaint"); }
    void EnableWindow(WindowRef, bool enable) override {
        mainEnabled = enable;
        events.push_back(enable ? "enable" : "disable");
    }
    void Beep() override { events.push_back("beep"); }
    void SetStatusText(int part, const std::string &text) override {
        events.push_back("status" + std::to_string(part) + " " + text);
    }
    void LockOperation() override {
        ++locks;
        events.push_back("lock");
    }
    void UnlockOperation() override {
        --locks;
        events.push_back("unlock");
    }

    // The events that are boxes, in order, without their prefix.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const std::string &e : events)
            if (e.rfind("box ", 0) == 0)
                boxes.push_back(e.substr(4));
        return boxes;
    }
    bool Has(const std::string &event) const {
        for (const std::string &e : events)
            if (e == event)
                return true;
        return false;
    }
};

// A launch host that answers the range dialog from `rangeAnswer`, records the progress window and
// runs workers inline, as the command-line tool does.
struct InlineHost {
    static OperationsUi *ui;
    static int rangeAnswer;
    static int RangeDialog(WindowRef) {
        ui->events.push_back("range dialog");
        return rangeAnswer;
    }
    static bool StartOperation(WindowRef mainWindow, const std::string &text,
                               OperationWorker worker) {
        ui->events.push_back("open " + text);
        Ui().RequestRepaint(mainWindow);
        Ui().EnableWindow(mainWindow, false);
        ui->events.push_back("start worker");
        worker(mainWindow);
        return true;
    }
    static LaunchHost Host() { return {RangeDialog, StartOperation}; }
};
inline OperationsUi *InlineHost::ui = nullptr;
inline int InlineHost::rangeAnswer = 1;
