// The in-process command rig shared by the fault table and the chaos runs: ports on their own
// clocks, the programmer a reconnect meets, and one command run and recorded.
#include "tests/operations/sim_command_rig.h"

#include <cstdio>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/launch/device_launch.h"
#include "operations/launch/launch_plan.h"
#include "operations/frame/worker.h"
#include "platform/settings_store.h"
#include "tests/support/process_state.h"

// Runs one device command against a simulated programmer in the same process and gathers what it
// left behind. A port attached by a test or opened by the program during a reconnect is held in
// state shared across the file, and on destruction it leaves its clock reading and chip contents
// there. That lets a command be timed, and its chip inspected, after its port is gone. SetUp has
// to install the opener, the chooser and the stores before a command runs, and the attach and
// select steps come before RunCommand.
const char *OpName(Op op) {
    switch (op) {
    case Op::BlankCheck:
        return "blank";
    case Op::Erase:
        return "erase";
    case Op::Write:
        return "write";
    case Op::Program:
        return "program";
    case Op::Compare:
        return "compare";
    case Op::Read:
        return "read";
    }
    // Reached only by a value outside the enumeration. With no default in the switch, a compiler
    // can warn when a new Op has no case.
    return "?";
}

int CommandOf(Op op) {
    switch (op) {
    case Op::BlankCheck:
        return CommandBlankCheck;
    case Op::Erase:
        return CommandErase;
    case Op::Write:
        return CommandWrite;
    case Op::Program:
        return CommandProgram;
    case Op::Compare:
        return CommandCompare;
    case Op::Read:
        return CommandRead;
    }
    return 0;
}

// The choice rests on the model and the operation alone. On model 11 Erase has no case of its own
// and shares RR with Read.
std::string MainCommand(const Form &form, Op op) {
    if (form.model == 11) {
        switch (op) {
        case Op::BlankCheck:
            return "RB";
        case Op::Write:
            return "RW";
        case Op::Program:
            return "RP";
        case Op::Compare:
            return "RC";
        default:
            return "RR";
        }
    }
    switch (op) {
    case Op::BlankCheck:
        return "BL";
    case Op::Erase:
        return "ER";
    case Op::Write:
        return "WT";
    case Op::Program:
        return "PG";
    case Op::Compare:
        return "CP";
    default:
        return "RD";
    }
}

const char *OutcomeName(OperationOutcome o) {
    switch (o) {
    case OperationOutcome::None:
        return "none";
    case OperationOutcome::Succeeded:
        return "ok";
    case OperationOutcome::ChipFault:
        return "chip";
    case OperationOutcome::LinkFault:
        return "link";
    case OperationOutcome::Refused:
        return "refused";
    case OperationOutcome::Cancelled:
        return "cancelled";
    }
    return "?";
}

// Each character is replaced on its own, so "a\r\nb" becomes "a||b".
std::string OneLine(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

namespace {
// Each port keeps its own clock; a command that opens the port again (a reconnect) is timed over
// every port it used.
double SecondsOfClosedPorts = 0;
SimPort *RigLinkPort = nullptr;
SimConfig ReturningProgrammer;
bool KeepChip = false;
std::string WireLogPrefix;
int PortsOpened = 0;
std::vector<uint8_t> ChipOfClosedPorts;

class ClockedSimPort : public SimPort {
public:
    explicit ClockedSimPort(const SimConfig &config, const std::string &logPath = "")
        : SimPort(config, logPath) {
        // The base constructor has already set the chip up from the configuration. An empty kept
        // chip means no port has closed yet, so that one stays.
        if (KeepChip && !ChipOfClosedPorts.empty())
            Programmer().chip = ChipOfClosedPorts;
    }
    ~ClockedSimPort() override {
        SecondsOfClosedPorts += Now();
        ChipOfClosedPorts = Programmer().chip;
        // A newer port may already be registered when the old one is destroyed, and its pointer
        // must survive.
        if (RigLinkPort == this)
            RigLinkPort = nullptr;
    }
};

std::unique_ptr<SerialPort> OpenReturningProgrammer(const std::string &) {
    // The counter goes up before it is used, so the first log ends in 1. It stands still while the
    // prefix is empty.
    auto port = std::make_unique<ClockedSimPort>(
        ReturningProgrammer,
        WireLogPrefix.empty() ? "" : WireLogPrefix + std::to_string(++PortsOpened) + ".log");
    RigLinkPort = port.get();
    return port;
}

// Answers at once, without a dialog. The opener ignores the name.
int ChooseSimulator(WindowRef, std::string &name) {
    name = "SIM";
    return 1;
}
} // namespace

void SimCommandRig::SetUp() {
    ResetProcessState();
    ImageBuffer = image.data();
    SetUi(&ui);
    host.ui = &ui;
    host.rangeAnswer = 1;
    std::string iniPath = testing::TempDir() + "sim_command_rig.ini";
    // Removed before the store is built on it, so that settings left by an earlier test cannot
    // reach this one.
    std::remove(iniPath.c_str());
    store = std::make_unique<IniFileStore>(iniPath);
    SetSettings(store.get());
    SettingsFilePresent = 0;
    SetPortOpener(OpenReturningProgrammer);
    SetPortChooser(ChooseSimulator);
    // These are file-level variables that outlive the fixture, so one test's choices would
    // otherwise carry into the next.
    KeepChip = false;
    ChipOfClosedPorts.clear();
    WireLogPrefix.clear();
}

void SimCommandRig::TearDown() {
    ResetProcessState();
    RigLinkPort = nullptr;
    // Cleared after the reset, because a port destroyed during it would store its chip here again.
    ChipOfClosedPorts.clear();
}

SimPort &SimCommandRig::AttachProgrammer(const SimConfig &config, const std::string &logPath) {
    SimPort &port = AttachSimPort(std::make_unique<ClockedSimPort>(config, logPath));
    RigLinkPort = &port;
    // Zeroed after the attach, which drops the seconds a replaced port adds as it is destroyed.
    SecondsOfClosedPorts = 0;
    ReturningProgrammer = config;
    return port;
}

void SimCommandRig::SetReturningProgrammer(const SimConfig &config) {
    ReturningProgrammer = config;
}

void SimCommandRig::LogReturningPorts(const std::string &prefix) {
    WireLogPrefix = prefix;
    PortsOpened = 0;
}

void SimCommandRig::KeepChipAcrossPorts(bool keep) {
    KeepChip = keep;
}

SimPort *SimCommandRig::CurrentPort() {
    return RigLinkPort;
}

// The reference points into the open port's programmer, so don't hold it across a command that may
// close that port.
const std::vector<uint8_t> &SimCommandRig::Chip() {
    return RigLinkPort ? RigLinkPort->Programmer().chip : ChipOfClosedPorts;
}

// Changes here reach a port opened later only while chips are kept, and the next port to close
// overwrites them.
std::vector<uint8_t> &SimCommandRig::KeptChip() {
    return ChipOfClosedPorts;
}

CommandCourse SimCommandRig::RunCommand(Op op) {
    CommandCourse c;
    ui.Clear();
    const double start = RigLinkPort ? RigLinkPort->Now() : 0;
    SecondsOfClosedPorts = 0;
    RunDeviceCommand(mainWindow, CommandOf(op), host);
    // A port reading 2.0 at the start and 5.0 when it closes, followed by a reconnected one now at
    // 1.5, gives 5.0 + 1.5 - 2.0 = 4.5 seconds.
    c.seconds = SecondsOfClosedPorts + (RigLinkPort ? RigLinkPort->Now() : 0) - start;
    c.outcome = LastOperation.outcome;
    c.boxes = ui.BoxTexts();
    // Whenever the progress window opened, it was closed after it.
    bool open = false;
    for (const std::string &step : ui.Course()) {
        // Matches only at the start of the step. The last open or close decides, and a course with
        // neither counts as closed.
        if (step.rfind("open ", 0) == 0)
            open = true;
        else if (step == "close progress")
            open = false;
    }
    c.progressClosed = !open;
    c.mainEnabled = ui.MainEnabled();
    c.locksReleased = ui.LocksHeld() <= 0;
    c.workerIdle = WorkerBusy.load() == 0;
    return c;
}

void SimCommandRig::ReviveProgrammer(const SimConfig &config) {
    ReturningProgrammer = config;
    if (RigLinkPort && !RigLinkPort->Unplugged()) {
        SimProgrammer &p = RigLinkPort->Programmer();
        p.config = config;
        // Only a silent programmer changes state; one in another state carries on from where it
        // is, with the new configuration.
        if (p.state == SimState::Silent)
            p.state = SimState::Command;
    }
}

void SimCommandRig::Select(const Form &form, const RigDevice &device, uint32_t deviceStart,
                           uint32_t deviceEnd, uint32_t bufferStart) {
    // Assigning a fresh state first keeps fields not set below from carrying over from an earlier
    // selection.
    DeviceSelection = DeviceSelectionState{};
    DeviceSelection.Selected = 1;
    DeviceSelection.DeviceCode = device.code;
    DeviceSelection.MakerName = device.maker;
    DeviceSelection.DeviceName = device.name;
    DeviceSelection.DeviceType = device.type;
    DeviceSelection.WordDevice = device.word ? 1 : 0;
    // Set for model 11 only; on the other models `fast` leaves this mode off.
    HighSpeedMode = form.model == 11 && form.fast ? 1 : 0;
    OperationRange = OperationRangeState{};
    OperationRange.DeviceStart = deviceStart;
    // The end is inclusive: 0 to 0x2FF covers 0x300 bytes.
    OperationRange.DeviceEnd = deviceEnd;
    OperationRange.BufferStart = bufferStart;
    ImageChanged = 1;
}
