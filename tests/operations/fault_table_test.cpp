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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/line_exchange.h"
#include "sim/sim_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {
// The device range of every case: four blocks and a bit of the block form, 32 records and a bit.
constexpr uint32_t RangeEnd = 0x41F;
constexpr uint32_t RangeBytes = RangeEnd + 1;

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
    // Line noise: the command may end either way, but a success leaves the range holding the
    // image (a read's image holding the chip), and a failure blames no chip.
    bool either = false;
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
        // One bit flipped half-way through what the programmer receives: inside the download or
        // the stream where there is one, else in the command line itself.
        {"line-noise", Never,
         [](SimConfig &c, const Form &, Op, const Baseline &b) {
             SimNoiseRule rule;
             rule.direction = 'r';
             rule.kind = SimNoiseKind::Flip;
             rule.at = std::max(1L, b.receivedBytes / 2);
             rule.mask = 0x10;
             c.noise = {rule};
         },
         false, true},
    };
    return faults;
}

// Where the erase cannot run at all, whatever the programmer does.
const char *CommandSkip(const Form &form, Op op) {
    if (form.model == 11 && op == Op::Erase)
        return "the Quorvel-11's devices are UV EPROMs: the erase stops at message 21";
    return nullptr;
}

const RigDevice Quorvel11Chip{0x07, " AMD", "Am27C256", "EP", false};
const RigDevice At28C64{0x0E, " ATMEL", "AT28C64", "EE", false};

struct Outcome : CommandCourse {
    bool ran = false;
    bool imageKept = true, nextWorked = false;
    bool rangeHeld = false; // the chip's range and the image's are the same bytes
    std::string nextBoxes;
};

class FaultTable : public SimCommandRig {
protected:
    static SimConfig BaseConfig(const Form &form) {
        SimConfig c;
        c.model = form.model;
        c.firmware = form.firmware;
        c.hasDevice = true;
        const RigDevice &d = form.model == 11 ? Quorvel11Chip : At28C64;
        c.deviceCode = d.code;
        c.deviceMaker = d.maker;
        c.deviceName = d.name;
        return c;
    }

    void Select(const Form &form) {
        SimCommandRig::Select(form, form.model == 11 ? Quorvel11Chip : At28C64, 0, RangeEnd, 0);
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
        SimPort &port = AttachProgrammer(config);
        if (op == Op::Compare)
            std::copy(image.begin(), image.begin() + RangeBytes, port.Programmer().chip.begin());
        Select(form);
        const std::vector<uint8_t> before = image;

        static_cast<CommandCourse &>(o) = RunCommand(op);
        if (op == Op::Read) {
            // The read may fill its own range, nothing else.
            o.imageKept =
                std::equal(image.begin() + RangeBytes, image.end(), before.begin() + RangeBytes);
        } else {
            o.imageKept = image == before;
        }
        o.rangeHeld = std::equal(image.begin(), image.begin() + RangeBytes, Chip().begin());
        if (baseline && CurrentPort() == &port) {
            baseline->commands = port.Programmer().command.commandsTaken;
            baseline->receivedBytes = port.Programmer().receivedBytes;
        }

        ReviveProgrammer(BaseConfig(form));
        Select(form);
        CommandCourse next = RunCommand(Op::Read);
        o.nextWorked = next.outcome == OperationOutcome::Succeeded && next.mainEnabled &&
                       next.boxes.size() == 1;
        for (const std::string &b : next.boxes)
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
                const bool holds =
                    op == Op::Write || op == Op::Program || op == Op::Compare || op == Op::Read;
                if (fault.either && o.outcome == OperationOutcome::Succeeded && holds)
                    EXPECT_TRUE(o.rangeHeld) << "a success with other data than the image";
                else if (fault.either)
                    EXPECT_NE(OperationOutcome::ChipFault, o.outcome) << "the chip blamed";
                else if (fault.failure)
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
