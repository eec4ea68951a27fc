// A launch host for the operations tests: answers the range dialog from `rangeAnswer`, notes the
// progress window among the recorded calls and runs workers inline, as the command-line tool does.
#pragma once
#include <optional>
#include <string>

#include "operations/frame/launch_host.h"
#include "tests/support/recording_ui.h"

struct InlineHost final : LaunchHost {
    RecordingUi *ui = nullptr;
    int rangeAnswer = 1;
    // The checks a test asks for; none: the program's own settings.
    std::optional<WorkerChecks> checks;
    std::optional<WorkerChecks> Checks() const override { return checks; }
    int RangeDialog(WindowRef) override {
        ui->Note("range dialog");
        return rangeAnswer;
    }
    bool StartOperation(WindowRef mainWindow, const std::string &text,
                        OperationWorker worker) override {
        ui->Note("open " + text);
        Ui().RequestRepaint(mainWindow);
        Ui().EnableWindow(mainWindow, false);
        ui->Note("start worker");
        worker(mainWindow);
        return true;
    }
};
