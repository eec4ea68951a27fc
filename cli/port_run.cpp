// One port's run of a device command over the core: the connection and probe of link/, the
// device selection and range checks of devices/, and the launch and workers of operations/.
#include "cli/port_run.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "cli/member_beat.h"
#include "cli/terminal_text.h"
#include "devices/device_catalogue.h"
#include "devices/device_search.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/programmer_link.h"
#include "devices/range_dialog.h"
#include "devices/selection_dialog.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/checks/chip_differences.h"
#include "operations/launch/device_launch.h"
#include "operations/launch/launch_plan.h"
#include "operations/frame/operation.h"
#include "operations/checks/safer_write.h"
#include "station/job_chip.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/settings_store.h"

namespace {
// The difference list goes into the result, not into a box.
void KeepDifferenceList(WindowRef, const std::string &) {}

std::string FieldText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// The launch host of one port's run: the range dialog filled from the command line, the worker
// run inline with the terminal's progress, and whether the range was refused.
class CommandLineHost final : public LaunchHost {
public:
    CommandLineHost(const DeviceRunContext &run, DeviceUi &ui, const WorkerChecks &checks)
        : run_(run), ui_(ui), checks_(checks) {}

    int RangeDialog(WindowRef owner) override {
        RangeDialogView view = OpenRangeDialog(OperationKind);
        RangeEntry entry{view.deviceStart, view.deviceEnd, view.bufferStart, view.rangeMode};
        if (run_.start)
            entry.deviceStart = FieldText(*run_.start);
        if (run_.end)
            entry.deviceEnd = FieldText(*run_.end);
        entry.bufferStart = FieldText(run_.bufferStart.value_or(0));
        entry.checkedMode = run_.mode >= 0 ? run_.mode : 0;
        if (!RangeDialogOk(owner, entry)) {
            rangeRefused = true;
            return 0;
        }
        ui_.SetTotalBytes(uint64_t{OperationRange.BufferEnd} - OperationRange.BufferStart + 1);
        return 1;
    }
    bool StartOperation(WindowRef mainWindow, const std::string &text,
                        OperationWorker worker) override {
        Ui().SetProgressText(text);
        worker(mainWindow);
        ui_.EndProgress();
        return true;
    }

    std::optional<WorkerChecks> Checks() const override { return checks_; }

    bool rangeRefused = false;

private:
    const DeviceRunContext &run_;
    DeviceUi &ui_;
    WorkerChecks checks_;
};

// Asks on the terminal which of several devices is meant; -1 when no answer picks one.
int AskWhichDevice(const std::vector<DeviceMatch> &found) {
    PrintText(stderr, "qvprog: several devices match:\n");
    for (std::size_t i = 0; i < found.size(); ++i)
        PrintText(stderr, "  %zu) %s %s (%s, %s, code %02X)\n", i + 1,
                  Cp932ToUtf8(Trim(found[i].makerName)).c_str(), found[i].parts.name.c_str(),
                  Trim(found[i].sizeLabel).c_str(), found[i].parts.type.c_str(),
                  found[i].parts.code);
    PrintText(stderr, "Which one (1-%zu)? ", found.size());
    std::string answer;
    if (!std::getline(std::cin, answer))
        return -1;
    int pick = std::atoi(answer.c_str());
    return pick >= 1 && pick <= static_cast<int>(found.size()) ? pick - 1 : -1;
}

// Sends the selected device to the programmer as Device Select does; false when it was not
// taken, with `r` saying why.
bool SetUpDevice(PortResult &r) {
    const DeviceSetupResult setup = SendDeviceSetup(nullptr);
    if (setup != DeviceSetupResult::Accepted) {
        DeviceSelection.Selected = 0;
        r = Fail(r, setup == DeviceSetupResult::LinkLost ? ExitLinkFault : ExitFailure, "");
        return false;
    }
    return true;
}

// Chooses the named device as the selection dialog's Setting does and sends it to the programmer
// as Device Select does; false when it was not taken, with `r` saying why.
bool SelectNamedDevice(const DeviceRunContext &o, PortResult &r) {
    const DeviceCatalogue &catalogue = CatalogueForModel(ProgrammerModel);
    std::vector<DeviceMatch> found = FindDevice(catalogue, o.device, o.maker);
    if (found.empty()) {
        r = Fail(r, ExitUsage,
                 "no device '" + o.device + "'" + (o.maker.empty() ? "" : " of '" + o.maker + "'") +
                     " in the Quorvel-" + std::to_string(ProgrammerModel) +
                     " catalogue (see qvprog devices --model " + std::to_string(ProgrammerModel) +
                     ")");
        return false;
    }
    std::size_t pick = 0;
    if (found.size() > 1) {
        bool interactive = !o.json && !o.gangMember && IsTerminal(stdin) && IsTerminal(stderr);
        int asked = interactive ? AskWhichDevice(found) : -1;
        if (asked < 0) {
            std::string list;
            for (const DeviceMatch &m : found)
                list += (list.empty() ? "" : ", ") + Cp932ToUtf8(Trim(m.makerName)) + " " +
                        m.parts.name;
            r = Fail(r, ExitUsage,
                     "'" + o.device + "' names several devices: " + list +
                         "; give the whole name, or --maker");
            return false;
        }
        pick = static_cast<std::size_t>(asked);
    }
    const DeviceMatch &m = found[pick];
    SelectionDialogOpened();
    MakerChosen(m.maker);
    SizeChosen(m.size);
    DeviceChosen(m.device);
    if (!TakeChosenDevice(nullptr, ProgrammerModel)) {
        r = Fail(r, ExitFailure, "");
        return false;
    }
    // A named device's words go EVENLOW unless the run says otherwise, whatever an earlier run
    // of this process chose.
    DeviceSelection.WordByteOrder = o.byteOrder.value_or(0);
    return SetUpDevice(r);
}

// A 16-bit device set up again in the order the run asks for where the programmer remembered
// another; false when it was not taken, with `r` saying why.
bool TakeByteOrder(const DeviceRunContext &o, PortResult &r) {
    if (!o.byteOrder || !DeviceSelection.Selected)
        return true;
    if (!DeviceSelection.WordDevice) {
        r = Fail(r, ExitUsage,
                 "--byte-order is for 16-bit devices; the " + DeviceSelection.DeviceName +
                     " takes bytes");
        return false;
    }
    if (DeviceSelection.WordByteOrder == *o.byteOrder)
        return true;
    DeviceSelection.WordByteOrder = *o.byteOrder;
    return SetUpDevice(r);
}

// The operation on the device now selected, and what it found.
PortResult RunOperation(const CommandEntry &command, const DeviceRunContext &o, DeviceUi &ui,
                        PortResult r) {
    if (command.commandId == CommandBlankCheck)
        ui.SetTotalBytes(uint64_t{DeviceSelection.DeviceLastAddress} + 1);
    // The safer write's checks as the options ask for them; the question before the write is
    // answered by --force.
    const bool writes = command.commandId == CommandWrite || command.commandId == CommandProgram;
    WorkerChecks checks;
    checks.checkBeforeWrite = writes && o.checkBeforeWrite;
    checks.listDifferences = (writes || command.commandId == CommandCompare) && o.listDifferences;
    checks.readBack =
        (writes || command.commandId == CommandCompare || command.commandId == CommandRead) &&
        o.readBack;
    LastUnwritable = {};
    LastDifferences = {};
    SetDifferenceListShower(KeepDifferenceList);
    ui.SetAnswer(o.goOn, "--force");
    CommandLineHost host(o, ui, checks);
    RunDeviceCommand(nullptr, command.commandId, host);
    r.checkedBeforeWrite = checks.checkBeforeWrite;
    r.unwritable = LastUnwritable;
    r.listedDifferences = checks.listDifferences && LastDifferences.count > 0;
    r.differences = LastDifferences;
    r.operation = LastOperation;
    const bool rangeRefused = host.rangeRefused;
    r.haveRange = TakesRange(command) && !rangeRefused;
    r.range = OperationRange;
    r.seconds = NowSeconds() - r.started;
    if (rangeRefused)
        return Fail(r, ExitUsage, RangeAddressError);
    // A programmer silent at the launch's own device set-up ends the operation as a link fault.
    const int exit = OutcomeExitCode(LastOperation.outcome);
    // A stopped transfer says how far it came, from the amounts it reported.
    if (LastOperation.outcome == OperationOutcome::Cancelled) {
        r.bytes = ui.BytesMoved();
        // The image here is qvprog's own: what the user keeps of a read is the file.
        if (command.commandId == CommandRead)
            return Fail(r, exit, LastOperation.message + "\nNothing was saved to " + o.file + ".");
    }
    if (exit != ExitSuccess)
        return Fail(r, exit, LastOperation.message);
    r.message = LastOperation.message;
    if (TakesRange(command))
        r.bytes = uint64_t{OperationRange.BufferEnd} - OperationRange.BufferStart + 1;
    if (IsChecksum(command)) {
        r.haveChecksums = true;
        r.checksums =
            ChecksumRange(ImageBuffer, OperationRange.BufferStart, OperationRange.BufferEnd);
        return r;
    }
    if (command.commandId == CommandRead) {
        r.file = o.file;
        std::string error;
        if (!SaveImageRange(o.file, o.format, OperationRange.BufferStart, OperationRange.BufferEnd,
                            o.offset, error))
            return Fail(r, ExitFailure, error);
    }
    return r;
}
} // namespace

PortResult RunOnPort(const CommandEntry &command, const DeviceRunContext &o,
                     const std::string &port, DeviceUi &ui) {
    std::vector<const CommandEntry *> steps = {&command};
    // program --erase: the chip erased first, in the same run.
    if (o.erase && command.commandId == CommandProgram)
        steps.insert(steps.begin(), FindCommand("erase"));
    std::vector<int> exits;
    return RunStepsOnPort(steps, o, port, ui, nullptr, exits);
}

PortResult RunStepsOnPort(const std::vector<const CommandEntry *> &steps, const DeviceRunContext &o,
                          const std::string &port, DeviceUi &ui,
                          const std::function<void(PortResult &)> &ready, std::vector<int> &exits) {
    const CommandEntry &command = *steps.back();
    PortResult r;
    SetUi(&ui);
    // The settings file is the program's: the tool neither reads nor writes it.
    SettingsFilePresent = 0;
    CommSpeed = o.speed;
    HighSpeedMode = o.highSpeed ? 1 : 0;
    // A gang's parent watches its members by their port's traffic.
    if (o.gangMember)
        BeatOnPortTraffic();
    SetReplyWaitLimit(o.replyTimeoutMs);

    std::string error;
    bool loads = false;
    for (const CommandEntry *step : steps)
        loads = loads || step->commandId == CommandWrite || step->commandId == CommandProgram ||
                step->commandId == CommandCompare;
    if (o.imageLoaded) {
        r.file = o.file;
    } else {
        if (command.takesFile && !PrepareImage(error))
            return Fail(r, ExitFailure, error);
        if (loads) {
            LoadedFile loaded;
            if (!LoadImageFile(o.file, {o.format, o.offset, 0, o.quiet, o.crop}, loaded, error))
                return Fail(r, ExitFailure, error);
            r.file = o.file;
        }
    }

    // The run's own port; a link lost later is made again where this one was found.
    RenewLinkOn(nullptr, PortDeviceName(port));
    if (!LinkConfirmed) {
        // The program's box says only that the port did not open; a script's user is told why.
        std::string why = LastPortOpenProblem();
        return Fail(r, ExitLinkFault,
                    why.empty() ? std::string() : std::string(PortNotOpenMessage) + " " + why);
    }
    r.linked = true;

    if (o.device.empty() || command.commandId == 0) {
        // The device the programmer remembers, as after a connection in the program.
        RestoreDeviceSelection(nullptr);
    } else if (!SelectNamedDevice(o, r)) {
        return r;
    }
    if (!TakeByteOrder(o, r))
        return r;
    r.haveDevice = DeviceSelection.Selected != 0;
    if (command.commandId == 0) {
        r.seconds = NowSeconds() - r.started;
        return r;
    }
    if (!DeviceSelection.Selected)
        return Fail(r, ExitUsage,
                    "the programmer remembers no device: name one with -d (qvprog devices)");
    if (ready) {
        ready(r);
        if (r.exit != ExitSuccess)
            return r;
    }
    // A blank check runs from the range's device start, which only a range sets. Every chip of a
    // run starts from the start this run writes from, not from what an earlier chip's write left.
    OperationRange.DeviceStart = o.start.value_or(0);
    for (const CommandEntry *step : steps) {
        r = RunOperation(*step, o, ui, r);
        exits.push_back(r.exit);
        if (r.exit != ExitSuccess)
            break;
    }
    return r;
}
