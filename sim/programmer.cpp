// The simulated programmer's front: host bytes by state, command lines, dispatch and clock.
#include "sim/programmer.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "link/version_reply.h"
#include "sim/buffered_commands.h"
#include "sim/chip_cells.h"
#include "sim/quorvel11_commands.h"
#include "sim/reply_text.h"

namespace qvsim {
namespace {

// Bytes that a UART set to another speed makes of what it receives; never CR or LF, so a
// programmer at the wrong speed never sees a command end and stays silent.
const uint8_t kGarbage[] = {0xF8, 0x80, 0xFE, 0xE0, 0x78, 0xFC};

// Looks the command up in the configured faults and, when this use of it falls in the fault's
// range, queues the configured reply. True tells TakeCommandLine to skip the dispatch, so the
// command itself is not carried out.
bool ForcedError(SimProgrammer &sim, const std::string &key) {
    auto it = sim.config.forcedErrors.find(key);
    if (it == sim.config.forcedErrors.end())
        return false;
    const SimForcedError &forced = it->second;
    long *used = nullptr;
    for (auto &entry : sim.command.forcedUsed)
        if (entry.first == key)
            used = &entry.second;
    if (used == nullptr) {
        sim.command.forcedUsed.emplace_back(key, 0);
        used = &sim.command.forcedUsed.back().second;
    }
    // Uses are counted from 0, whether or not they are forced. With skip 1 and times 2, the first
    // passes, the second and third are forced and the fourth passes again; a times of 0 forces
    // every use after the skipped ones.
    const long occurrence = (*used)++;
    if (occurrence < forced.skip || (forced.times > 0 && occurrence >= forced.skip + forced.times))
        return false;
    std::string text;
    // For key XX, status S and fields a and b, model 11 gets "XX S  a b" and the others get
    // "S:a,b".
    if (sim.config.model == 11) {
        text = key + " " + forced.status;
        for (size_t i = 0; i < forced.fields.size(); ++i)
            text += (i == 0 ? "  " : " ") + forced.fields[i];
    } else {
        text = forced.status;
        for (size_t i = 0; i < forced.fields.size(); ++i)
            text += (i == 0 ? ":" : ",") + forced.fields[i];
    }
    LogFormat(sim.log, "FAULT", "forced reply to %s", key.c_str());
    Reply(sim, text);
    return true;
}

void TakeCommandLine(SimProgrammer &sim) {
    SimCommandLine &line = sim.command;
    std::string text;
    // Every CR is dropped, not just the one before the LF, so a line of nothing but CR counts as
    // empty.
    for (char c : line.text)
        if (c != '\r')
            text += c;
    bool overflow = line.overflow;
    // Emptied before any of the returns below, so the next line starts afresh whatever becomes of
    // this one.
    line.text.clear();
    line.overflow = false;
    if (text.empty() && !overflow)
        return; // an empty line is no command
    // Tested before the count goes up: with silentAfter 3, three commands are taken and the fourth
    // is logged but gets no answer. A value of 0 silences the first one.
    if (sim.config.silentAfter >= 0 && line.commandsTaken >= sim.config.silentAfter) {
        LogFormat(sim.log, "FAULT", "silent after %ld commands", line.commandsTaken);
        LogLine(sim.log, "CMD", EscapeWireText(text));
        sim.state = SimState::Silent;
        return;
    }
    ++line.commandsTaken;
    LogLine(sim.log, "CMD", EscapeWireText(text) + (overflow ? " (too long)" : ""));
    // The count goes up only for a matching name, because it stands last in the condition.
    if (!sim.config.babbleCommand.empty() && text.compare(0, 2, sim.config.babbleCommand) == 0 &&
        ++sim.babbleSeen == sim.config.babbleNth) {
        LogFormat(sim.log, "FAULT", "babble (%s) from %s number %ld on",
                  sim.config.babbleKind.c_str(), sim.config.babbleCommand.c_str(), sim.babbleSeen);
        // Silent makes ReceiveByte drop all further input, while babbling makes SimTick produce
        // output, the first of it on its next call.
        sim.state = SimState::Silent;
        sim.babbling = true;
        sim.babbleNext = sim.now;
        return;
    }
    if (overflow) {
        Reply(sim, sim.config.model == 11 ? "?? NG  command error" : "22");
        return;
    }
    // Output may still be waiting from earlier commands; what lies beyond this mark belongs to
    // this one.
    size_t mark = sim.out.size();
    std::string key = text.substr(0, 2);
    if (!ForcedError(sim, key)) {
        if (sim.config.model == 11)
            DispatchQuorvel11(sim, text);
        else
            DispatchBuffered(sim, text);
    }
    // Measured before HoldOutput, which may take the reply out of the plain output.
    size_t produced = sim.out.size() - mark;
    if (LongOperation(sim.config.model, key))
        HoldOutput(sim, mark);
    if (!sim.config.splitReplies.empty())
        SplitReply(sim, key, produced);
}

// --cut-after: the line goes dead both ways. What the programmer still holds back (a long
// operation's reply, the rest of a split reply, an XON) never arrives either.
void CutLine(SimProgrammer &sim) {
    LogFormat(sim.log, "FAULT", "line cut after %ld received bytes", sim.receivedBytes);
    // Output that came behind a held part has to join it first, or clearing the held parts would
    // leave it to be sent.
    FlushToHeld(sim);
    sim.pacing.held.clear();
    sim.pacing.awaitsSend = false;
    sim.stream.xonAt = -1;
    sim.state = SimState::Silent;
}

void CommandByte(SimProgrammer &sim, uint8_t byte) {
    if (byte == 0)
        return;
    if (byte == '\n') {
        TakeCommandLine(sim);
        return;
    }
    // A CR takes up room too: 127 characters and a CR fit, 128 and a CR do not. Excess bytes are
    // dropped, but the line still runs to its LF and is then refused as a whole.
    if (sim.command.text.size() >= 128)
        sim.command.overflow = true;
    else
        sim.command.text += static_cast<char>(byte);
}

} // namespace

void EnterCommand(SimProgrammer &sim) {
    sim.state = SimState::Command;
    sim.command.text.clear();
    sim.command.overflow = false;
}

// The state is looked up for each byte, so when a command opens a transfer, the next byte of the
// same read already goes to the transfer.
void ReceiveByte(SimProgrammer &sim, uint8_t byte) {
    switch (sim.state) {
    case SimState::Silent:
        return;
    case SimState::Command:
        CommandByte(sim, byte);
        return;
    case SimState::RawDownload:
        RawDownloadByte(sim, byte);
        return;
    case SimState::BlockDownload:
        BlockDownloadByte(sim, byte);
        return;
    case SimState::BlockUpload:
        UploadAnswer(sim, byte);
        return;
    case SimState::Stream:
        StreamByte(sim, byte);
        return;
    }
}

} // namespace qvsim

using namespace qvsim;

// The 32-bit sum may wrap without harm, since its low 16 bits stay right. 0x12345 gives 0x2345.
uint16_t SimSum16(uint32_t sum) {
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// Expects a freshly constructed programmer, as it does not reset the transfer state or the
// counters. The log is kept as a pointer and must outlive the programmer.
int SimInit(SimProgrammer &sim, const SimConfig &config, WireLog *log, std::string &error) {
    sim.config = config;
    sim.log = log;
    sim.firmwareHundredths = VersionHundredths(config.firmware);
    InitNoise(sim);
    sim.chip.assign(kSimChipBytes, 0xFF);
    sim.buffer.assign(static_cast<size_t>(kSimBufferBanks) * kSimBankBufferBytes, 0xFF);
    if (!config.chipFile.empty()) {
        std::ifstream file(config.chipFile, std::ios::binary);
        if (file) {
            file.read(reinterpret_cast<char *>(sim.chip.data()), kSimChipBytes);
            // A file shorter than the chip only sets the end and fail bits and is accepted; the
            // bytes it does not reach stay 0xFF.
            if (file.bad()) {
                error = "cannot read the chip file " + config.chipFile;
                return 0;
            }
        } else if (errno != ENOENT) {
            // A chip file that does not exist is no error: the chip then starts out blank.
            error = "cannot open the chip file " + config.chipFile;
            return 0;
        }
    }
    if (config.hasDevice) {
        SimDevice device = SimLookupDevice(config.model, config.deviceCode);
        if (!device.known) {
            error = "the programmer does not know the device code given with --device";
            return 0;
        }
        SelectDevice(sim, config.deviceCode, Trim(config.deviceMaker), Trim(config.deviceName));
        // Selecting the device at start-up must not count as a change, or the caller would write a
        // dump for it.
        sim.chipChanged = false;
    }
    return 1;
}

void SimReceive(SimProgrammer &sim, const uint8_t *data, size_t size, bool understood, double now) {
    sim.lastActivity = now;
    sim.now = now;
    ClampKept(sim);
    for (size_t i = 0; i < size; ++i) {
        // Tested before each byte: with cutAfter 10, ten bytes are handled and the eleventh finds
        // the line dead. The state test keeps the cut from being repeated.
        if (sim.config.cutAfter >= 0 && sim.receivedBytes >= sim.config.cutAfter &&
            sim.state != SimState::Silent)
            CutLine(sim);
        ++sim.receivedBytes;
        uint8_t got[2];
        // Noise comes first and the speed mismatch second, so a doubled byte turns into two equal
        // garbage bytes. A CR (13) picks entry 13 % 6 = 1, which is 0x80.
        int arrived = NoiseReceived(sim, data[i], got);
        for (int k = 0; k < arrived; ++k)
            ReceiveByte(sim, understood ? got[k] : kGarbage[got[k] % sizeof kGarbage]);
    }
    // Nothing overtakes a reply that is held back.
    FlushToHeld(sim);
}

// Noise is applied here, as the output leaves, so each byte passes through it once. Held parts are
// not in this output until ReleaseHeld puts them there.
std::string SimTakeOutput(SimProgrammer &sim) {
    std::string line = NoiseSent(sim, sim.out);
    sim.out.clear();
    return line;
}

void SimTouch(SimProgrammer &sim, double now) {
    sim.lastActivity = now;
}

// Starts the front part's gap at the time of writing. The flag is cleared, so later calls do not
// push the gap back.
void SimSent(SimProgrammer &sim, double now) {
    if (!sim.pacing.awaitsSend)
        return;
    sim.pacing.awaitsSend = false;
    sim.pacing.heldSince = now;
}

// Tests in the same order as SimTick: babble, held output, XON, then the time-out. If the two
// differed, the caller could wake for something SimTick does not yet act on.
double SimDeadline(const SimProgrammer &sim) {
    if (sim.babbling)
        return sim.babbleNext;
    if (!sim.pacing.held.empty())
        return HeldDue(sim);
    if (sim.stream.xonAt >= 0)
        return sim.stream.xonAt;
    switch (sim.state) {
    case SimState::RawDownload:
    case SimState::BlockDownload:
    case SimState::BlockUpload:
    case SimState::Stream:
        return sim.lastActivity + sim.config.rxTimeoutMs / 1000.0;
    default:
        return -1;
    }
}

// --babble: the next bytes without end, as they come due.
static void Babble(SimProgrammer &sim, double now) {
    // One portion goes out per call and the next is timed from now, so a late call does not make
    // up for missed ones.
    if (now < sim.babbleNext)
        return;
    const std::string &kind = sim.config.babbleKind;
    if (kind == "trickle") {
        sim.out += 'U';
        sim.babbleNext = now + 0.040;
    } else if (kind == "flood") {
        sim.out += std::string(30, 'U') + "\r\n";
        sim.babbleNext = now + 0.010;
    } else {
        sim.out += std::string(32, kind == "nul" ? '\0' : 'U');
        sim.babbleNext = now + 0.010;
    }
}

void SimTick(SimProgrammer &sim, double now) {
    sim.now = now;
    ClampKept(sim);
    if (sim.babbling) {
        Babble(sim, now);
        return;
    }
    ReleaseHeld(sim, now);
    // As long as a part is held, neither the XON nor the time-out gets its turn.
    if (!sim.pacing.held.empty())
        return;
    if (sim.stream.xonAt >= 0) {
        if (now < sim.stream.xonAt)
            return;
        ReleaseXoff(sim);
        // The host's time-out starts again here; otherwise the wait for the XON would count
        // against it.
        sim.lastActivity = now;
    }
    double deadline = SimDeadline(sim);
    if (deadline < 0 || now < deadline)
        return;
    // Kept because EnterCommand overwrites the state, and the reply below depends on which
    // transfer was given up.
    SimState state = sim.state;
    LogLine(sim.log, "NOTE", "the host fell silent in the middle of a transfer");
    EnterCommand(sim);
    // The buffered programmers report the time-out; an upload and a Quorvel-11 stream simply
    // end, as nobody waits for a line there.
    if (state == SimState::RawDownload || state == SimState::BlockDownload)
        Reply(sim, "32");
}

// Writes to a temporary file and renames it over the target, so a failed write leaves an earlier
// dump as it was.
int SimDumpChip(const SimProgrammer &sim, const std::string &path) {
    size_t size = sim.setup.hasDevice ? SimDeviceBytes(sim.setup.device) : kSimChipBytes;
    std::string temporary = path + ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return 0;
    bool good = std::fwrite(sim.chip.data(), 1, size, file) == size;
    // The close stands first so that it runs even after a failed write; it also reports errors
    // from bytes that were still buffered.
    good = std::fclose(file) == 0 && good;
    if (!good || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}
