// The fault table: every fault of the simulated programmer against every device command of every
// model in both transfer forms, launched as the main window launches them, over the in-process
// simulator with its own clock (the program's real wait limits, at full speed). Each case must end
// within its bound with a message the user can read, the progress window closed, the main window
// enabled, the image untouched where the command does not read into it, and the link good for a
// following read. The table of what each case showed and how long it took is compared with the
// one kept beside this file (QV_FAULT_TABLE_OUT=path writes the table found there, and
// scripts/fault-table.sh prints it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/frame/device_launch.h"
#include "operations/frame/operation.h"
#include "operations/banks/transfer_form.h"
#include "operations/banks/transfer_wait.h"
#include "platform/ini_file_store.h"
#include "platform/settings_store.h"
#include "sim/sim_port.h"
#include "tests/operations/inline_host.h"
#include "tests/support/process_state.h"

namespace {
enum class Op { BlankCheck, Erase, Write, Program, Compare, Read };
const Op AllOps[] = {Op::BlankCheck, Op::Erase, Op::Write, Op::Program, Op::Compare, Op::Read};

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

// A programmer and the form its transfers take: the Quorvel-11 in Normal or High Speed mode, the
// Quorvel-22/33 with firmware before or after the block form.
struct Form {
    int model;
    bool fast; // High Speed mode, or the block form
    const char *name;
    const char *firmware;
};
const Form Forms[] = {
    {11, false, "11 normal", "1.02"}, {11, true, "11 high-speed", "1.02"},
    {22, false, "22 raw", "1.30"},    {22, true, "22 block", "1.37"},
    {33, false, "33 raw", "1.50"},    {33, true, "33 block", "1.58"},
};

// The device range of every case: four blocks and a bit of the block form, 32 records and a bit.
constexpr uint32_t RangeEnd = 0x41F;
constexpr uint32_t RangeBytes = RangeEnd + 1;

// The command whose reply a fault aims at: the one that does the operation's work.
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

// What the fault-free run of a case took from the programmer, for faults placed relative to it.
struct Baseline {
    long commands = 0;
    long receivedBytes = 0;
};

struct Fault {
    const char *name;
    // Why the fault cannot reach the command in this form, or nullptr when it can.
    std::function<const char *(const Form &, Op)> skip;
    std::function<void(SimConfig &, const Form &, Op, const Baseline &)> apply;
    bool failure; // whether the command must end without success
};

const char *Never(const Form &, Op) {
    return nullptr;
}

const char *ClosingExchange(const Form &form, Op op) {
    if (form.model == 11 || op == Op::Erase)
        return "only the Quorvel-22/33 bank operations and blank check end with a bank select";
    return nullptr;
}

const char *AnyDownload(const Form &form, Op op) {
    if (form.model == 11)
        return "the Quorvel-11 has no buffer to download into";
    if (op != Op::Write && op != Op::Program && op != Op::Compare)
        return "only write, program and compare download the image";
    return nullptr;
}

const char *DownloadOnly(const Form &form, Op op) {
    if (form.model == 11 || !form.fast)
        return "headers and blocks exist only in the block-form download";
    if (op != Op::Write && op != Op::Program && op != Op::Compare)
        return "only write, program and compare download the image";
    return nullptr;
}

const char *UploadOnly(const Form &form, Op op) {
    if (form.model == 11 || !form.fast)
        return "headers and block checks exist only in the block-form upload";
    if (op != Op::Read)
        return "only read uploads";
    return nullptr;
}

const char *Quorvel11ReadOnly(const Form &form, Op op) {
    if (form.model != 11)
        return "read records with their own checks are the Quorvel-11's";
    if (op != Op::Read)
        return "only the read receives records";
    return nullptr;
}

const std::vector<Fault> &Faults() {
    static const std::vector<Fault> faults = {
        {"none", Never, [](SimConfig &, const Form &, Op, const Baseline &) {}, false},
        {"silent-after", Never,
         [](SimConfig &c, const Form &form, Op op, const Baseline &b) {
             // Silent from the operation's own command on: the Quorvel-22/33 workers end with a
             // bank select after it, the Quorvel-11 streams and the erase with it.
             long after = form.model == 11 || op == Op::Erase ? 1 : 2;
             c.silentAfter = std::max(0L, b.commands - after);
         },
         true},
        {"silent-at-start", Never,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.silentAfter = 0; }, true},
        {"error", Never,
         [](SimConfig &c, const Form &form, Op op, const Baseline &) {
             SimForcedError e;
             e.times = 1;
             if (form.model == 11) {
                 e.status = "NG";
                 e.fields = {"00123", "5A"};
             } else if (op == Op::BlankCheck) {
                 e.status = "10";
                 e.fields = {"00123", "5A"};
             } else if (op == Op::Erase) {
                 e.status = "16";
             } else if (op == Op::Read) {
                 e.status = "22";
             } else {
                 e.status = "12";
                 e.fields = {"00123", "5A", "A5"};
             }
             c.forcedErrors[MainCommand(form, op)] = e;
         },
         true},
        {"nak-header", DownloadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) {
             c.headerNak = 'S';
             c.headerNakCount = 5;
         },
         true},
        {"nak-block", DownloadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) {
             c.blockNak = 'P';
             c.blockNakCount = 5;
         },
         true},
        {"stop-block", DownloadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.stopAtBlock = 2; }, true},
        {"bad-upload-check", UploadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.badUploadChecks = 5; }, true},
        {"bad-upload-header", UploadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.badUploadHeaders = 5; }, true},
        {"stream-error",
         [](const Form &form, Op op) -> const char * {
             if (form.model != 11)
                 return "record streams are the Quorvel-11's";
             if (op == Op::BlankCheck)
                 return "the blank check streams no records";
             return nullptr;
         },
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.streamErrorAfter = 3; }, true},
        {"bad-read-check", Quorvel11ReadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.badReadCheck = 3; }, true},
        {"drop-read-record", Quorvel11ReadOnly,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.dropReadRecord = 3; }, true},
        {"not-blank",
         [](const Form &, Op op) -> const char * {
             if (op == Op::BlankCheck || op == Op::Program)
                 return nullptr;
             return "only the blank check and program look for blank cells";
         },
         [](SimConfig &c, const Form &, Op, const Baseline &) {
             c.notBlank = true;
             c.notBlankAddress = 0x123;
             c.notBlankData = 0;
         },
         true},
        {"unplug-after", Never,
         [](SimConfig &c, const Form &, Op, const Baseline &b) {
             // Half-way through what the fault-free run sent: inside the transfer where there is
             // one.
             c.unplugAfter = b.receivedBytes / 2;
         },
         true},
        {"split-reply", Never,
         [](SimConfig &c, const Form &form, Op op, const Baseline &) {
             c.splitReplies.push_back({MainCommand(form, op), 300, 0});
         },
         false},
        {"busy", Never, [](SimConfig &c, const Form &, Op, const Baseline &) { c.busyMs = 3000; },
         false},
        // The work is done and reported; the return to the first bank that follows it is not
        // answered.
        {"silent-at-close", ClosingExchange,
         [](SimConfig &c, const Form &, Op, const Baseline &b) { c.silentAfter = b.commands - 1; },
         false},
        {"unplug-at-close", ClosingExchange,
         [](SimConfig &c, const Form &, Op, const Baseline &b) {
             c.unplugAfter = b.receivedBytes - 2;
         },
         false},
        {"download-end-silent", AnyDownload,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.downloadEnd = "silent"; }, true},
        {"download-end-error", AnyDownload,
         [](SimConfig &c, const Form &, Op, const Baseline &) { c.downloadEnd = "32"; }, true},
    };
    return faults;
}

// Where the erase cannot run at all, whatever the programmer does.
const char *CommandSkip(const Form &form, Op op) {
    if (form.model == 11 && op == Op::Erase)
        return "the Quorvel-11's devices are UV EPROMs: the erase stops at message 21";
    return nullptr;
}

struct Device {
    uint8_t code;
    const char *maker, *name, *type;
};
const Device Quorvel11Chip{0x07, " AMD", "Am27C256", "EP"};
const Device At28C64{0x0E, " ATMEL", "AT28C64", "EE"};

// Each port keeps its own clock; a case that opens the port again (a reconnect) is timed over
// every port it used.
double SecondsOfClosedPorts = 0;
// The link's port, while it has one.
SimPort *CurrentPort = nullptr;
class ClockedSimPort : public SimPort {
public:
    using SimPort::SimPort;
    ~ClockedSimPort() override {
        SecondsOfClosedPorts += Now();
        if (CurrentPort == this)
            CurrentPort = nullptr;
    }
};

// The programmer met when the port is opened again: during a case the same faulty one (a
// programmer that is off stays off), after it the one that comes back well.
SimConfig ReturningProgrammer;
std::unique_ptr<SerialPort> OpenReturningProgrammer(const std::string &) {
    auto port = std::make_unique<ClockedSimPort>(ReturningProgrammer);
    CurrentPort = port.get();
    return port;
}
int ChooseSimulator(WindowRef, std::string &name) {
    name = "SIM";
    return 1;
}

struct Outcome {
    bool ran = false;
    std::vector<std::string> boxes;
    double seconds = 0;
    OperationOutcome outcome = OperationOutcome::None;
    bool progressClosed = true, mainEnabled = true, imageKept = true, nextWorked = false,
         locksReleased = true;
    std::string nextBoxes;
};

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
    }
    return "?";
}

std::string OneLine(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

class FaultTable : public testing::Test {
protected:
    RecordingUi ui;
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, 0xFF);
    std::unique_ptr<IniFileStore> store;
    WindowRef mainWindow = reinterpret_cast<WindowRef>(0x1234);

    void SetUp() override {
        ResetProcessState();
        ImageBuffer = image.data();
        SetUi(&ui);
        InlineHost::ui = &ui;
        InlineHost::rangeAnswer = 1;
        std::string iniPath = testing::TempDir() + "fault_table.ini";
        std::remove(iniPath.c_str());
        store = std::make_unique<IniFileStore>(iniPath);
        SetSettings(store.get());
        SetPortOpener(OpenReturningProgrammer);
        SetPortChooser(ChooseSimulator);
    }
    void TearDown() override {
        ResetProcessState();
        CurrentPort = nullptr;
    }

    static SimConfig BaseConfig(const Form &form) {
        SimConfig c;
        c.model = form.model;
        c.firmware = form.firmware;
        c.hasDevice = true;
        const Device &d = form.model == 11 ? Quorvel11Chip : At28C64;
        c.deviceCode = d.code;
        c.deviceMaker = d.maker;
        c.deviceName = d.name;
        return c;
    }

    void Select(const Form &form) {
        const Device &d = form.model == 11 ? Quorvel11Chip : At28C64;
        DeviceSelection = DeviceSelectionState{};
        DeviceSelection.Selected = 1;
        DeviceSelection.DeviceCode = d.code;
        DeviceSelection.MakerName = d.maker;
        DeviceSelection.DeviceName = d.name;
        DeviceSelection.DeviceType = d.type;
        DeviceSelection.WordDevice = 0;
        HighSpeedMode = form.model == 11 && form.fast ? 1 : 0;
        OperationRange = OperationRangeState{};
        OperationRange.DeviceStart = 0;
        OperationRange.DeviceEnd = RangeEnd;
        OperationRange.BufferStart = 0;
        ImageChanged = 1;
    }

    // Runs one command on a fresh programmer with `config`; what the user met, and the link
    // afterwards tried with a read.
    Outcome RunCase(const Form &form, Op op, SimConfig config, Baseline *baseline) {
        Outcome o;
        o.ran = true;
        std::mt19937 random(static_cast<unsigned>(form.model * 16 + static_cast<int>(op)));
        std::fill(image.begin(), image.end(), 0xA5);
        for (uint32_t i = 0; i < RangeBytes; ++i)
            image[i] = static_cast<uint8_t>(random());
        SimPort &port = AttachSimPort(std::make_unique<ClockedSimPort>(config));
        CurrentPort = &port;
        SecondsOfClosedPorts = 0;
        ReturningProgrammer = config;
        if (op == Op::Compare)
            std::copy(image.begin(), image.begin() + RangeBytes, port.Programmer().chip.begin());
        Select(form);
        const std::vector<uint8_t> before = image;
        ui.Clear();

        const double start = port.Now();
        RunDeviceCommand(mainWindow, CommandOf(op), InlineHost::Host());
        o.seconds = SecondsOfClosedPorts + (CurrentPort ? CurrentPort->Now() : 0) - start;
        o.outcome = LastOperation.outcome;
        o.boxes = ui.BoxTexts();
        // Whenever the progress window opened, it was closed after it.
        bool open = false;
        for (const std::string &step : ui.Course()) {
            if (step.rfind("open ", 0) == 0)
                open = true;
            else if (step == "close progress")
                open = false;
        }
        o.progressClosed = !open;
        o.mainEnabled = ui.MainEnabled();
        o.locksReleased = ui.LocksHeld() <= 0;
        if (op == Op::Read) {
            // The read may fill its own range, nothing else.
            o.imageKept =
                std::equal(image.begin() + RangeBytes, image.end(), before.begin() + RangeBytes);
        } else {
            o.imageKept = image == before;
        }
        if (baseline && CurrentPort == &port) {
            baseline->commands = port.Programmer().command.commandsTaken;
            baseline->receivedBytes = port.Programmer().receivedBytes;
        }

        // The programmer is well again: the counted faults are used up, a silent one answers
        // again, an unplugged one is plugged back in (and is a new port to open).
        ReturningProgrammer = BaseConfig(form);
        if (CurrentPort && !CurrentPort->Unplugged()) {
            SimProgrammer &p = CurrentPort->Programmer();
            p.config = ReturningProgrammer;
            if (p.state == SimState::Silent)
                p.state = SimState::Command;
        }
        Select(form);
        ui.Clear();
        RunDeviceCommand(mainWindow, CommandRead, InlineHost::Host());
        o.nextWorked = LastOperation.outcome == OperationOutcome::Succeeded && ui.MainEnabled() &&
                       ui.BoxTexts().size() == 1;
        for (const std::string &b : ui.BoxTexts())
            o.nextBoxes += "[" + OneLine(b) + "]";
        return o;
    }
};

// How long a case may take: the programmer's long commands may be silent for the whole reply
// limit before the program gives up; everything else ends in well under a minute.
double BoundSeconds(const Fault &fault) {
    if (std::strncmp(fault.name, "silent", 6) == 0)
        return ReplyWaitLimitMs / 1000.0 + 60;
    return 60;
}

std::string ExpectedTablePath() {
    return std::string(QV_SOURCE_DIR) + "/tests/operations/fault_table.txt";
}
} // namespace

TEST_F(FaultTable, EveryFaultAgainstEveryCommandEndsCleanly) {
    std::ostringstream table;
    table << "# form          fault              command  result  seconds  boxes\n";
    std::ostringstream skipped;
    for (const Form &form : Forms) {
        for (Op op : AllOps) {
            if (const char *why = CommandSkip(form, op)) {
                skipped << "# skipped: " << form.name << " " << OpName(op) << ": " << why << "\n";
                continue;
            }
            Baseline baseline;
            for (const Fault &fault : Faults()) {
                if (const char *why = fault.skip(form, op)) {
                    std::string line = std::string("# skipped: ") + fault.name + ": " + why + "\n";
                    if (skipped.str().find(line) == std::string::npos)
                        skipped << line;
                    continue;
                }
                SCOPED_TRACE(std::string(form.name) + " " + OpName(op) + " " + fault.name);
                SimConfig config = BaseConfig(form);
                fault.apply(config, form, op, baseline);
                const bool first = std::strcmp(fault.name, "none") == 0;
                Outcome o = RunCase(form, op, config, first ? &baseline : nullptr);

                std::string boxes;
                for (const std::string &b : o.boxes)
                    boxes += "[" + OneLine(b) + "]";
                char line[512];
                std::snprintf(line, sizeof line, "%-15s %-18s %-8s %-7s %7.2f  %s\n", form.name,
                              fault.name, OpName(op), OutcomeName(o.outcome), o.seconds,
                              boxes.c_str());
                table << line;

                EXPECT_LE(o.seconds, BoundSeconds(fault));
                EXPECT_EQ(1u, o.boxes.size()) << "one clear message: " << boxes;
                EXPECT_TRUE(o.progressClosed);
                EXPECT_TRUE(o.mainEnabled);
                EXPECT_TRUE(o.locksReleased);
                EXPECT_TRUE(o.imageKept);
                EXPECT_TRUE(o.nextWorked) << "the following read: " << o.nextBoxes;
                if (fault.failure)
                    EXPECT_NE(OperationOutcome::Succeeded, o.outcome);
                else
                    EXPECT_EQ(OperationOutcome::Succeeded, o.outcome);
            }
        }
    }
    const std::string found = table.str() + skipped.str();
    std::cout << found;
    if (const char *out = std::getenv("QV_FAULT_TABLE_OUT"))
        std::ofstream(out) << found;
    std::ifstream expectedFile(ExpectedTablePath());
    std::string expected((std::istreambuf_iterator<char>(expectedFile)), {});
    EXPECT_EQ(expected, found) << "the fault table changed; see " << ExpectedTablePath();
}
