// The next chip of the open job, run on the worker thread as one operation of several steps.
#include "app/next_chip_win32.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/job_commands_win32.h"
#include "app/main_title_win32.h"
#include "app/production_station.h"
#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "link/link_state.h"
#include "operations/checks/safer_write.h"
#include "operations/frame/operation.h"
#include "operations/frame/worker_win32.h"
#include "operations/launch/device_launch.h"
#include "platform/ui.h"
#include "station/exit_codes.h"
#include "station/job_chip.h"

namespace {
// The steps' own boxes are kept for the chip's one box; their questions are answered No, so a
// chip that is not as the job expects is left alone rather than written over; the progress
// window and the main window stay as the chip's worker has them until its end.
class ChipStepsUi final : public UserInterface {
public:
    explicit ChipStepsUi(UserInterface &program) : program_(program) {}
    std::vector<std::string> notes;

    int ShowMessageBox(WindowRef, const std::string &text, const std::string &,
                       unsigned style) override {
        notes.push_back(text);
        switch (style & 0xF) {
        case MbYesNo:
            return IdNo;
        case MbYesNoCancel:
        case MbOkCancel:
            return IdCancel;
        default:
            return IdOk;
        }
    }
    void SetProgressText(const std::string &text) override { program_.SetProgressText(text); }
    void SetProgressSecondLine(const std::string &text) override {
        program_.SetProgressSecondLine(text);
    }
    void SetProgressAmount(uint64_t done, uint64_t total) override {
        program_.SetProgressAmount(done, total);
    }
    void CloseProgress() override {}
    void RequestRepaint(WindowRef window) override { program_.RequestRepaint(window); }
    void EnableWindow(WindowRef, bool) override {}
    void Beep() override {}
    void SetStatusText(int part, const std::string &text) override {
        program_.SetStatusText(part, text);
    }
    void LockOperation() override { program_.LockOperation(); }
    void UnlockOperation() override { program_.UnlockOperation(); }

private:
    UserInterface &program_;
};

// What the chip came to, handed from its worker to the GUI thread.
struct ChipEnd {
    ChipNumber number;
    ChipStepsResult steps;
    ChipSettled settled;
    std::string message; // code page 932
};
std::optional<ChipEnd> Ended;

// The launch of a chip's step: the job's range stands as Open Job set it (no range dialog), the
// step's worker runs at once on the chip's own worker thread, and the checks around it are the
// job's, not the program's settings.
class ChipStepHost final : public LaunchHost {
public:
    explicit ChipStepHost(const ProductionJob &job) {
        checks_.checkBeforeWrite = job.steps.checkBeforeWrite;
        checks_.listDifferences = job.steps.listDifferences;
        checks_.readBack = job.steps.readBack;
    }
    int RangeDialog(WindowRef) override { return 1; }
    bool StartOperation(WindowRef, const std::string &text, OperationWorker worker) override {
        Ui().SetProgressText(text);
        worker(nullptr);
        return true;
    }
    std::optional<WorkerChecks> Checks() const override { return checks_; }

private:
    WorkerChecks checks_;
};

// The steps of the chip on the device the programmer has taken again for it.
void RunChipSteps(const LoadedJob &job, ChipEnd &end) {
    for (const JobStep &step : JobStepsInOrder(job.job)) {
        OperationRange.DeviceStart = job.job.deviceStart;
        ChipStepHost host(job.job);
        RunDeviceCommand(nullptr, step.commandId, host);
        const int exit = OutcomeExitCode(LastOperation.outcome);
        end.steps.exits.push_back(exit);
        end.steps.exit = exit;
        if (exit != ExitSuccess) {
            end.message = LastOperation.message;
            return;
        }
        if (step.commandId != CommandErase)
            end.steps.bytes = uint64_t{OperationRange.BufferEnd} - OperationRange.BufferStart + 1;
    }
}

void ChipWorker(WindowRef mainWindow) {
    JobStation &station = *CurrentStation;
    const LoadedJob &job = station.job;
    UserInterface &program = Ui();
    ChipStepsUi quiet(program);
    SetUi(&quiet);
    const double started = GetTickCount64() / 1000.0;
    ChipEnd end;
    const std::string port = CommName;
    // The chip in the socket is this chip only once the programmer took the job's device for it.
    const DeviceSetupResult setup = SendDeviceSetup(nullptr);
    if (setup != DeviceSetupResult::Accepted) {
        // Before any step, as qvprog's run records a device the programmer did not take.
        end.steps.exit = setup == DeviceSetupResult::LinkLost ? ExitLinkFault : ExitFailure;
    } else {
        const uint32_t first = job.range.bufferStart, last = job.range.bufferEnd;
        const std::vector<uint8_t> loaded(ImageBuffer + first, ImageBuffer + last + 1);
        int exit = ExitSuccess;
        std::string error;
        if (PrepareChip(job, port, ProgrammerModel, *station.log, end.number, exit, error)) {
            RunChipSteps(job, end);
        } else {
            end.steps.exit = exit;
            end.message = error;
        }
        // The image is the user's again: the number went to the chip only.
        std::copy(loaded.begin(), loaded.end(), ImageBuffer + first);
        ImageChanged = 1;
    }
    if (end.message.empty() && !quiet.notes.empty() && end.steps.exit != ExitSuccess)
        end.message = quiet.notes.back();
    end.steps.linked = LinkConfirmed != 0;
    end.steps.model = ModelName;
    end.steps.firmware = RomVersion;
    end.steps.seconds = GetTickCount64() / 1000.0 - started;
    end.settled = SettleChip(job, port, *station.log, end.number, end.steps);
    SetUi(&program);
    Ended = std::move(end);
    FinishOperation(mainWindow);
    PostMessageW(static_cast<HWND>(mainWindow), WM_CHIP_DONE, 0, 0);
}

std::string ChipBoxText(const JobStation &station, const ChipEnd &end) {
    const bool good = end.steps.exit == ExitSuccess;
    std::string text;
    if (good)
        text = end.number.serial
                   ? "Chip " + std::to_string(*end.number.serial) + " is programmed and verified."
                   : "The chip is programmed and verified.";
    else
        text = "The chip failed" + (end.message.empty() ? std::string(".") : ": " + end.message);
    if (!good && end.number.serial)
        text += "\nSerial number " + std::to_string(*end.number.serial) + " is spoiled.";
    text += "\n" + end.settled.steps;
    if (!end.settled.journaled.empty())
        text += "\n" + end.settled.journaled;
    if (!end.settled.logError.empty())
        text += "\nThe chip is not recorded: " + end.settled.logError;
    if (station.nextSerial)
        text += "\nNext: " + std::to_string(*station.nextSerial);
    return text;
}
} // namespace

void OnNextChip(HWND window) {
    if (!CurrentJob || !CurrentStation || !JobGateAllows(window))
        return;
    if (!StartOperationWorker(window, "Next Chip", ChipWorker))
        Ui().ShowMessageBox(window, "The chip could not be started.", AppCaption,
                            MbOk | MbIconWarning);
}

void OnChipDone(HWND window) {
    if (!Ended || !CurrentStation)
        return;
    ChipEnd end = std::move(*Ended);
    Ended.reset();
    JobStation &station = *CurrentStation;
    const bool good = end.steps.exit == ExitSuccess;
    CountChip(station, good);
    station.nextSerial = ReadNextSerial(station);
    UpdateMainTitle(window);
    Ui().ShowMessageBox(window, ChipBoxText(station, end), AppCaption,
                        MbOk | (good ? MbIconInformation : MbIconWarning));
}
