// The operations tests' view of a command's course: the shared recording interface, with the
// launch host's own steps (the range dialog, opening the progress window, starting the worker)
// noted in among the seam calls, so that a test reads the whole course in one list.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "operations/frame/launch_host.h"
#include "tests/support/recording_ui.h"

class OperationsUi : public RecordingUi {
public:
    // Notes a host step after the seam calls recorded so far.
    void Note(const std::string &step) { notes_.push_back({Events().size(), step}); }
    // The seam calls as RecordingUi::Sequence writes them, with the host's notes in their places.
    std::vector<std::string> Course() const {
        std::vector<std::string> calls = Sequence();
        std::vector<std::string> course;
        std::size_t note = 0;
        for (std::size_t i = 0; i <= calls.size(); ++i) {
            for (; note < notes_.size() && notes_[note].first == i; ++note)
                course.push_back(notes_[note].second);
            if (i < calls.size())
                course.push_back(calls[i]);
        }
        return course;
    }
    void ClearCourse() {
        Clear();
        notes_.clear();
    }
    bool Has(const std::string &step) const {
        for (const std::string &s : Course())
            if (s == step)
                return true;
        return false;
    }
    // Whether the last enable or disable left the main window enabled (it starts enabled).
    bool MainEnabled() const {
        std::vector<UiEvent> changes = Events({UiCall::Enable});
        return changes.empty() || changes.back().enable;
    }
    // Operation mutex takings not yet released.
    int LocksHeld() const {
        return static_cast<int>(Count(UiCall::Lock)) - static_cast<int>(Count(UiCall::Unlock));
    }

private:
    std::vector<std::pair<std::size_t, std::string>> notes_;
};

// A launch host that answers the range dialog from `rangeAnswer`, notes the progress window and
// runs workers inline, as the command-line tool does.
struct InlineHost {
    static OperationsUi *ui;
    static int rangeAnswer;
    static int RangeDialog(WindowRef) {
        ui->Note("range dialog");
        return rangeAnswer;
    }
    static bool StartOperation(WindowRef mainWindow, const std::string &text,
                               OperationWorker worker) {
        ui->Note("open " + text);
        Ui().RequestRepaint(mainWindow);
        Ui().EnableWindow(mainWindow, false);
        ui->Note("start worker");
        worker(mainWindow);
        return true;
    }
    static LaunchHost Host() { return {RangeDialog, StartOperation}; }
};
inline OperationsUi *InlineHost::ui = nullptr;
inline int InlineHost::rangeAnswer = 1;
