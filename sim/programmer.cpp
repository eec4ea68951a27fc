// The simulated programmer's firmware: command lines, device set-up, the chip operations, the
// buffer transfers in both forms, and the Quorvel-11 record streams.
#include "sim/programmer.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "link/hex_text.h"

namespace {

// Bytes that a UART set to another speed makes of what it receives; never CR or LF, so a
// programmer at the wrong speed never sees a command end and stays silent.
const uint8_t kGarbage[] = {0xF8, 0x80, 0xFE, 0xE0, 0x78, 0xFC};

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Trim(const std::string &text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Comma-separated hexadecimal numbers; blanks around them are allowed.
bool ParseHexArgs(const std::string &text, std::vector<uint32_t> &values) {
    values.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string part = Trim(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (part.empty() || part.size() > 8)
            return false;
        for (char c : part)
            if (HexDigitValue(c) < 0)
                return false;
        values.push_back(HexToInt(part.c_str(), static_cast<unsigned>(part.size())));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool AllHex(const std::string &text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

void Emit(SimProgrammer &sim, const std::string &bytes) {
    sim.out += bytes;
}

void EmitByte(SimProgrammer &sim, uint8_t byte) {
    sim.out += static_cast<char>(byte);
}

void Reply(SimProgrammer &sim, const std::string &text) {
    LogLine(sim.log, "REPLY", EscapeWireText(text));
    sim.out += text;
    sim.out += "\r\n";
}

uint8_t *BankBuffer(SimProgrammer &sim) {
    return sim.buffer.data() + static_cast<size_t>(sim.bank) * kSimBankBufferBytes;
}

unsigned Width(const SimProgrammer &sim) {
    return sim.device.word ? 2u : 1u;
}

// Absolute device unit of an address within the selected bank.
uint32_t AbsoluteUnit(const SimProgrammer &sim, uint32_t x) {
    return static_cast<uint32_t>(sim.bank) * SimBankUnits(sim.device) + x;
}

uint32_t ReadUnit(const SimProgrammer &sim, uint32_t unit) {
    if (sim.device.word)
        return sim.chip[2 * unit] | (sim.chip[2 * unit + 1] << 8);
    return sim.chip[unit];
}

void StoreUnit(SimProgrammer &sim, uint32_t unit, uint32_t value) {
    if (sim.device.word) {
        sim.chip[2 * unit] = static_cast<uint8_t>(value);
        sim.chip[2 * unit + 1] = static_cast<uint8_t>(value >> 8);
    } else {
        sim.chip[unit] = static_cast<uint8_t>(value);
    }
    sim.chipChanged = true;
}

uint32_t BlankValue(const SimProgrammer &sim) {
    return sim.device.word ? 0xFFFFu : 0xFFu;
}

// A word in the buffer, in the byte order the host set with TW.
uint32_t BufferUnit(SimProgrammer &sim, uint32_t offset) {
    const uint8_t *b = BankBuffer(sim) + offset;
    if (!sim.device.word)
        return b[0];
    return sim.wordOrder == 0 ? (b[0] | (b[1] << 8)) : ((b[0] << 8) | b[1]);
}

void SetBufferUnit(SimProgrammer &sim, uint32_t offset, uint32_t value) {
    uint8_t *b = BankBuffer(sim) + offset;
    if (!sim.device.word) {
        b[0] = static_cast<uint8_t>(value);
    } else if (sim.wordOrder == 0) {
        b[0] = static_cast<uint8_t>(value);
        b[1] = static_cast<uint8_t>(value >> 8);
    } else {
        b[0] = static_cast<uint8_t>(value >> 8);
        b[1] = static_cast<uint8_t>(value);
    }
}

uint32_t UnitSum(uint32_t value) {
    return (value & 0xFF) + ((value >> 8) & 0xFF);
}

std::string DataText(const SimProgrammer &sim, uint32_t value) {
    return sim.device.word ? Format("%04X", value) : Format("%02X", value);
}

// The cell of the not-blank fault holds its data whenever a device is set up or erased.
void ApplyStuckCell(SimProgrammer &sim) {
    if (!sim.config.notBlank || !sim.hasDevice)
        return;
    if (sim.config.notBlankAddress > sim.device.lastAddress)
        return;
    StoreUnit(sim, sim.config.notBlankAddress, sim.config.notBlankData & BlankValue(sim));
    LogFormat(sim.log, "FAULT", "not-blank cell %05X holds %s", sim.config.notBlankAddress,
              DataText(sim, sim.config.notBlankData & BlankValue(sim)).c_str());
}

void SelectDevice(SimProgrammer &sim, uint8_t code, const std::string &maker,
                  const std::string &name) {
    sim.hasDevice = true;
    sim.code = code;
    sim.device = SimLookupDevice(sim.config.model, code);
    sim.maker = maker;
    sim.name = name;
    sim.bank = 0;
    ApplyStuckCell(sim);
}

bool DeviceRefused(const SimProgrammer &sim, uint8_t code, bool &byFault) {
    byFault = sim.config.refuseAll ||
              std::find(sim.config.refusedCodes.begin(), sim.config.refusedCodes.end(), code) !=
                  sim.config.refusedCodes.end();
    if (byFault)
        return true;
    return !SimLookupDevice(sim.config.model, code).known ||
           !SimFirmwareAcceptsDevice(sim.config.model, sim.firmware, code);
}

// Output that came behind held output joins its last part.
void FlushToHeld(SimProgrammer &sim) {
    if (sim.held.empty() || sim.out.size() <= sim.outKept)
        return;
    sim.held.back().bytes += sim.out.substr(sim.outKept);
    sim.out.resize(sim.outKept);
}

// Holds back out[from..] as a new part (see SimProgrammer::held).
void HoldFrom(SimProgrammer &sim, size_t from, double notBefore, double gap,
              const std::string &note) {
    FlushToHeld(sim);
    SimProgrammer::Held part;
    part.notBefore = notBefore;
    part.gap = gap;
    part.note = note;
    if (sim.held.empty()) {
        part.bytes = sim.out.substr(from);
        sim.out.resize(from);
        sim.outKept = from;
        sim.heldSince = sim.now;
        sim.heldAwaitsSend = part.gap > 0 && !sim.out.empty();
    }
    sim.held.push_back(part);
}

// With --busy the programmer answers a long operation only when it has finished: the output the
// command produced is held back until then.
void HoldOutput(SimProgrammer &sim, size_t mark) {
    if (sim.config.busyMs <= 0 || sim.out.size() <= mark)
        return;
    // Output produced behind earlier held output is already counted into the last held part.
    size_t produced = sim.out.size() - mark;
    HoldFrom(sim, mark, sim.now + sim.config.busyMs / 1000.0, 0, "done");
    if (sim.held.back().bytes.empty()) {
        std::string &before = sim.held[sim.held.size() - 2].bytes;
        sim.held.back().bytes = before.substr(before.size() - produced);
        before.resize(before.size() - produced);
    }
    LogFormat(sim.log, "NOTE", "busy for %d ms", sim.config.busyMs);
}

// Where a reply is cut for --split-reply: half its first line without the CR LF, at least one
// byte (output without a line end, such as raw buffer bytes, is cut in half). 0: too short.
size_t SplitPoint(const std::string &reply) {
    size_t end = reply.find("\r\n");
    size_t text = end == std::string::npos ? reply.size() : end;
    size_t cut = std::max<size_t>(1, text / 2);
    return cut < reply.size() && cut <= text ? cut : 0;
}

// --split-reply: the reply of the command just taken (its last `produced` bytes of output) goes
// out in two parts, the rest the configured time after the first.
void SplitReply(SimProgrammer &sim, const std::string &key, size_t produced) {
    long *seen = nullptr;
    for (auto &entry : sim.splitSeen)
        if (entry.first == key)
            seen = &entry.second;
    const SimSplitReply *rule = nullptr;
    for (const SimSplitReply &split : sim.config.splitReplies) {
        if (split.command != key)
            continue;
        if (seen == nullptr) {
            sim.splitSeen.emplace_back(key, 0);
            seen = &sim.splitSeen.back().second;
        }
        if (rule == nullptr && (split.nth == 0 || split.nth == *seen + 1))
            rule = &split;
    }
    if (seen == nullptr)
        return;
    ++*seen;
    if (rule == nullptr || produced == 0)
        return;
    FlushToHeld(sim);
    std::string &source = sim.held.empty() ? sim.out : sim.held.back().bytes;
    size_t start = source.size() - produced;
    size_t cut = SplitPoint(source.substr(start));
    if (cut == 0) {
        LogFormat(sim.log, "NOTE", "reply to %s too short to split", key.c_str());
        return;
    }
    LogFormat(sim.log, "FAULT",
              "split reply to %s (number %ld): %zu of %zu bytes now, the rest %d ms later",
              key.c_str(), *seen, cut, produced, rule->ms);
    std::string rest = source.substr(start + cut);
    source.resize(start + cut);
    HoldFrom(sim, sim.out.size(), -1, rule->ms / 1000.0, "rest of the split reply to " + key);
    sim.held.back().bytes = rest;
}

// When the front held part is due (or a negative value when nothing is held).
double HeldDue(const SimProgrammer &sim) {
    if (sim.held.empty())
        return -1;
    const SimProgrammer::Held &front = sim.held.front();
    if (sim.heldAwaitsSend)
        return std::numeric_limits<double>::infinity();
    return std::max(front.notBefore, sim.heldSince + front.gap);
}

// The caller takes `out` whole between calls; what it left is still ahead of the held output.
void ClampKept(SimProgrammer &sim) {
    sim.outKept = std::min(sim.outKept, sim.out.size());
}

bool LongOperation(int model, const std::string &key) {
    static const char *const buffered[] = {"BL", "ER", "WT", "PG", "CP", "RD", "CL"};
    static const char *const quorvel11[] = {"RB", "RP", "RR"};
    if (model == 11)
        return std::find(std::begin(quorvel11), std::end(quorvel11), key) != std::end(quorvel11);
    return std::find(std::begin(buffered), std::end(buffered), key) != std::end(buffered);
}

void EnterCommand(SimProgrammer &sim) {
    sim.state = SimState::Command;
    sim.line.clear();
    sim.lineOverflow = false;
}

void ReceiveByte(SimProgrammer &sim, uint8_t byte);

// --- forced error replies ------------------------------------------------------------------

bool ForcedError(SimProgrammer &sim, const std::string &key) {
    auto it = sim.config.forcedErrors.find(key);
    if (it == sim.config.forcedErrors.end())
        return false;
    const SimForcedError &forced = it->second;
    long *used = nullptr;
    for (auto &entry : sim.forcedUsed)
        if (entry.first == key)
            used = &entry.second;
    if (used == nullptr) {
        sim.forcedUsed.emplace_back(key, 0);
        used = &sim.forcedUsed.back().second;
    }
    if (forced.times > 0 && *used >= forced.times)
        return false;
    ++*used;
    std::string text;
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

// --- Quorvel-22 and Quorvel-33 commands ----------------------------------------------------

// Checks a device range g..f of the selected bank; replies and returns 0 when it is unusable.
bool CheckBankRange(SimProgrammer &sim, const std::vector<uint32_t> &args, size_t minArgs,
                    bool needsBuffer) {
    if (!sim.hasDevice) {
        Reply(sim, "14");
        return false;
    }
    if (args.size() < minArgs || args.size() > 3 || args[0] > args[1] ||
        args[1] >= SimBankUnits(sim.device) ||
        AbsoluteUnit(sim, args[1]) > sim.device.lastAddress) {
        Reply(sim, "20");
        return false;
    }
    if (needsBuffer &&
        sim.bufferStart + (static_cast<uint64_t>(args[1]) + 1) * Width(sim) > kSimBankBufferBytes) {
        Reply(sim, "13");
        return false;
    }
    return true;
}

void CommandUsageQuery(SimProgrammer &sim, const std::string &arg) {
    if (arg == "0") {
        if (!sim.hasDevice) {
            Reply(sim, "00:--,-,-,00,0");
            return;
        }
        std::string maker = sim.maker.empty() ? "-" : sim.maker;
        std::string name = sim.name.empty() ? "-" : sim.name;
        Reply(sim, Format("00:%02X,", sim.code) + maker + "," + name +
                       Format(",%02X,%d", sim.device.typeNumber, sim.device.word ? 1 : 0));
    } else if (arg == "1") {
        if (!sim.hasDevice)
            Reply(sim, "14");
        else
            Reply(sim, Format("00:%05X", sim.device.lastAddress));
    } else if (arg == "2") {
        Reply(sim, Format("00:%05X,%d", sim.bufferStart, sim.wordOrder));
    } else {
        Reply(sim, "20");
    }
}

void CommandDeviceSetup(SimProgrammer &sim, const std::string &arg) {
    size_t comma1 = arg.find(',');
    size_t comma2 = comma1 == std::string::npos ? std::string::npos : arg.find(',', comma1 + 1);
    std::string codeText = Trim(arg.substr(0, comma1));
    if (comma2 == std::string::npos || codeText.size() > 2 || !AllHex(codeText)) {
        Reply(sim, "20");
        return;
    }
    uint8_t code = HexToByte(codeText.c_str(), static_cast<unsigned>(codeText.size()));
    std::string maker = Trim(arg.substr(comma1 + 1, comma2 - comma1 - 1)).substr(0, 31);
    std::string name = Trim(arg.substr(comma2 + 1)).substr(0, 31);
    bool byFault = false;
    if (DeviceRefused(sim, code, byFault)) {
        if (byFault)
            LogFormat(sim.log, "FAULT", "device %02X refused", code);
        sim.hasDevice = false;
        Reply(sim, "21");
        return;
    }
    SelectDevice(sim, code, maker, name);
    LogFormat(sim.log, "NOTE", "device %02X last=%05X %s banks=%d type=%02X", code,
              sim.device.lastAddress, sim.device.word ? "word" : "byte", sim.device.banks,
              sim.device.typeNumber);
    Reply(sim, Format("00:%05X", sim.device.lastAddress));
}

void CommandBlankCheck(SimProgrammer &sim, const std::string &arg) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args)) {
        Reply(sim, "20");
        return;
    }
    if (!CheckBankRange(sim, args, 2, false))
        return;
    for (uint32_t x = args[0]; x <= args[1]; ++x) {
        uint32_t value = ReadUnit(sim, AbsoluteUnit(sim, x));
        if (value != BlankValue(sim)) {
            Reply(sim, Format("10:%05X,", x) + DataText(sim, value));
            return;
        }
    }
    Reply(sim, "00");
}

void CommandErase(SimProgrammer &sim) {
    if (!sim.hasDevice) {
        Reply(sim, "14");
        return;
    }
    if (sim.device.typeNumber == 0x00) {
        Reply(sim, "15");
        return;
    }
    std::fill(sim.chip.begin(), sim.chip.begin() + SimDeviceBytes(sim.device), 0xFF);
    sim.chipChanged = true;
    ApplyStuckCell(sim);
    Reply(sim, "00");
}

// WT, PG, CP and RD over g..f of the selected bank.
void CommandChip(SimProgrammer &sim, const std::string &command, const std::string &arg) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args)) {
        Reply(sim, "20");
        return;
    }
    if (!CheckBankRange(sim, args, 2, true))
        return;
    uint32_t g = args[0], f = args[1];
    unsigned w = Width(sim);
    uint32_t sum = 0;
    if (command == "RD") {
        for (uint32_t x = g; x <= f; ++x) {
            uint32_t value = ReadUnit(sim, AbsoluteUnit(sim, x));
            SetBufferUnit(sim, sim.bufferStart + x * w, value);
            sum += UnitSum(value);
        }
        Reply(sim, Format("00:%04X", SimSum16(sum)));
        return;
    }
    if (command == "CP") {
        for (uint32_t x = g; x <= f; ++x) {
            uint32_t want = BufferUnit(sim, sim.bufferStart + x * w);
            uint32_t have = ReadUnit(sim, AbsoluteUnit(sim, x));
            if (want != have) {
                Reply(sim, Format("12:%05X,", x) + DataText(sim, want) + "," + DataText(sim, have));
                return;
            }
            sum += UnitSum(have);
        }
        Reply(sim, Format("00:%04X", SimSum16(sum)));
        return;
    }
    if (command == "PG") {
        for (uint32_t x = g; x <= f; ++x) {
            uint32_t have = ReadUnit(sim, AbsoluteUnit(sim, x));
            if (have != BlankValue(sim)) {
                Reply(sim, Format("10:%05X,", x) + DataText(sim, have));
                return;
            }
        }
    }
    for (uint32_t x = g; x <= f; ++x) {
        uint32_t want = BufferUnit(sim, sim.bufferStart + x * w);
        uint32_t unit = AbsoluteUnit(sim, x);
        uint32_t have = ReadUnit(sim, unit);
        uint32_t result = have & want;
        if (result != have)
            StoreUnit(sim, unit, result);
        if (result != want) {
            // A bit would have to go from 0 to 1: only erasing can do that.
            Reply(sim, Format("11:%05X,", x) + DataText(sim, want) + "," + DataText(sim, result));
            return;
        }
        sum += UnitSum(want);
    }
    Reply(sim, Format("00:%04X", SimSum16(sum)));
}

void CommandRawDownload(SimProgrammer &sim, const std::string &arg) {
    std::string text = Trim(arg);
    char *end = nullptr;
    unsigned long count = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || count == 0 || count > kSimBankBufferBytes) {
        Reply(sim, "20");
        return;
    }
    Reply(sim, "00");
    sim.state = SimState::RawDownload;
    sim.rawRemaining = static_cast<uint32_t>(count);
    sim.rawPosition = 0;
    LogFormat(sim.log, "XFER", "raw download of %lu bytes to bank %d", count, sim.bank);
}

void CommandMove(SimProgrammer &sim, const std::string &arg) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args) || args.size() != 3 || args[0] > args[1] ||
        args[1] >= kSimBankBufferBytes ||
        static_cast<uint64_t>(args[2]) + (args[1] - args[0]) >= kSimBankBufferBytes) {
        Reply(sim, "20");
        return;
    }
    uint8_t *b = BankBuffer(sim);
    std::memmove(b + args[2], b + args[0], args[1] - args[0] + 1);
    LogFormat(sim.log, "XFER", "buffer move %05X-%05X to %05X", args[0], args[1], args[2]);
    Reply(sim, "00");
}

void CommandBlockDownload(SimProgrammer &sim) {
    Reply(sim, "00");
    sim.state = SimState::BlockDownload;
    sim.headerLength = 0;
    sim.inBlock = false;
    sim.started = false;
    sim.tries = 0;
    sim.headersSeen = 0;
    sim.blocksSeen = 0;
    sim.transferred = 0;
    LogFormat(sim.log, "XFER", "block download to bank %d", sim.bank);
}

void SendUploadHeader(SimProgrammer &sim) {
    uint32_t left = sim.uploadEnd - sim.address + 1;
    sim.blockLength = static_cast<int>(std::min<uint32_t>(left, 255));
    uint8_t h[6];
    if (!sim.started) {
        h[0] = 'A';
        h[1] = static_cast<uint8_t>(sim.address >> 16);
        h[2] = static_cast<uint8_t>(sim.address >> 8);
        h[3] = static_cast<uint8_t>(sim.address);
    } else {
        h[0] = 'E';
        h[1] = h[2] = h[3] = '0';
    }
    h[4] = static_cast<uint8_t>(sim.blockLength);
    h[5] = static_cast<uint8_t>(h[0] + h[1] + h[2] + h[3] + h[4]);
    ++sim.headersSent;
    if (sim.headersSent <= sim.config.badUploadHeaders) {
        h[5] = static_cast<uint8_t>(h[5] + 1);
        LogFormat(sim.log, "FAULT", "upload header %ld sent with a wrong check", sim.headersSent);
    }
    LogFormat(sim.log, "XFER", "upload header %c addr=%05X len=%d", h[0], sim.address,
              sim.blockLength);
    Emit(sim, std::string(reinterpret_cast<char *>(h), 6));
    sim.awaitingBlockAnswer = false;
}

void SendUploadBlock(SimProgrammer &sim) {
    const uint8_t *b = BankBuffer(sim) + sim.address;
    uint8_t check = 0;
    for (int i = 0; i < sim.blockLength; ++i)
        check = static_cast<uint8_t>(check + b[i]);
    ++sim.blocksSent;
    if (sim.blocksSent <= sim.config.badUploadChecks) {
        check = static_cast<uint8_t>(check + 1);
        LogFormat(sim.log, "FAULT", "upload block %ld sent with a wrong check", sim.blocksSent);
    }
    Emit(sim, std::string(reinterpret_cast<const char *>(b), sim.blockLength));
    EmitByte(sim, check);
    sim.awaitingBlockAnswer = true;
}

void CommandUpload(SimProgrammer &sim, const std::string &command, const std::string &arg) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args) || args.size() != 2 || args[0] > args[1] ||
        args[1] >= kSimBankBufferBytes) {
        Reply(sim, "20");
        return;
    }
    if (command == "SB") {
        // The raw form: the bytes and nothing else, no reply line before or after them.
        LogFormat(sim.log, "XFER", "raw upload %05X-%05X from bank %d", args[0], args[1], sim.bank);
        Emit(sim, std::string(reinterpret_cast<const char *>(BankBuffer(sim) + args[0]),
                              args[1] - args[0] + 1));
        return;
    }
    LogFormat(sim.log, "XFER", "block upload %05X-%05X from bank %d", args[0], args[1], sim.bank);
    sim.state = SimState::BlockUpload;
    sim.address = args[0];
    sim.uploadEnd = args[1];
    sim.started = false;
    sim.tries = 0;
    sim.headersSent = 0;
    sim.blocksSent = 0;
    SendUploadHeader(sim);
}

void DispatchBuffered(SimProgrammer &sim, const std::string &text) {
    std::string command = text.substr(0, 2);
    std::string arg = text.size() > 2 ? text.substr(2) : "";
    bool blocks = SimFirmwareHasBlockTransfers(sim.config.model, sim.firmware);
    if (text == "ON") {
        Reply(sim, "00");
    } else if (text == "VR") {
        Reply(sim, "00:" + sim.config.firmware);
    } else if (text == "33" && sim.config.model == 33) {
        Reply(sim, "00:QUORVEL-33");
    } else if (command == "US") {
        CommandUsageQuery(sim, arg);
    } else if (command == "TS") {
        CommandDeviceSetup(sim, arg);
    } else if (command == "BS") {
        std::vector<uint32_t> args;
        if (!ParseHexArgs(arg, args) || args.size() != 1 || args[0] >= kSimBankBufferBytes) {
            Reply(sim, "20");
        } else {
            sim.bufferStart = args[0];
            Reply(sim, "00");
        }
    } else if (command == "TW") {
        if (arg == "0" || arg == "1") {
            sim.wordOrder = arg[0] - '0';
            Reply(sim, "00");
        } else {
            Reply(sim, "20");
        }
    } else if (text.size() == 2 && text[0] == 'A' && text[1] >= '0' && text[1] <= '3') {
        int k = text[1] - '0';
        int banks = sim.hasDevice ? sim.device.banks : 1;
        if (k < banks) {
            sim.bank = k;
            Reply(sim, "00");
        } else {
            Reply(sim, "20");
        }
    } else if (command == "BL") {
        CommandBlankCheck(sim, arg);
    } else if (text == "ER") {
        CommandErase(sim);
    } else if (command == "LB") {
        CommandRawDownload(sim, arg);
    } else if (command == "BM") {
        CommandMove(sim, arg);
    } else if (text == "LX0" && blocks) {
        CommandBlockDownload(sim);
    } else if (command == "SB" || (command == "SX" && blocks)) {
        CommandUpload(sim, command, arg);
    } else if (command == "WT" || command == "PG" || command == "CP" || command == "RD") {
        CommandChip(sim, command, arg);
    } else if (text == "CL") {
        std::fill(sim.buffer.begin(), sim.buffer.end(), 0xFF);
        Reply(sim, "00");
    } else {
        Reply(sim, "22");
    }
}

// --- Quorvel-11 commands ---------------------------------------------------------------------

std::string Q11Error(char letter, uint32_t address, uint32_t data, uint32_t device) {
    return Format("R%c NG  %05X %02X %02X", letter, address, data & 0xFF, device & 0xFF);
}

// Parses "s,e" or "s,e,0" after a Quorvel-11 command; replies "address over" when it does not
// fit the device.
bool Q11Range(SimProgrammer &sim, const std::string &command, const std::string &arg,
              uint32_t &start, uint32_t &end) {
    std::vector<uint32_t> args;
    if (!sim.hasDevice) {
        Reply(sim, command + " NG  no device");
        return false;
    }
    if (!ParseHexArgs(arg, args) || args.size() < 2 || args.size() > 3 || args[0] > args[1] ||
        args[1] > sim.device.lastAddress) {
        Reply(sim, command + " NG  address over");
        return false;
    }
    start = args[0];
    end = args[1];
    return true;
}

void Q11Version(SimProgrammer &sim) {
    Reply(sim, "QUORVEL-11 ROM ver " + sim.config.firmware);
    Reply(sim, "DEVICE CODE 00-11");
    Reply(sim, "RT END");
}

void Q11DeviceSetup(SimProgrammer &sim, const std::string &arg) {
    std::string codeText = Trim(arg);
    if (codeText.size() > 2 || !AllHex(codeText)) {
        Reply(sim, "RT NG  parameter");
        return;
    }
    uint8_t code = HexToByte(codeText.c_str(), static_cast<unsigned>(codeText.size()));
    bool byFault = false;
    if (DeviceRefused(sim, code, byFault)) {
        if (byFault)
            LogFormat(sim.log, "FAULT", "device %02X refused", code);
        sim.hasDevice = false;
        Reply(sim, Format("RT NG CODE=%02X", code));
        return;
    }
    SelectDevice(sim, code, "", "");
    Reply(sim, Format("RT OK CODE=%02X END=%05X", code, sim.device.lastAddress));
}

void Q11BlankCheck(SimProgrammer &sim, const std::string &arg) {
    uint32_t start, end;
    if (!Q11Range(sim, "RB", arg, start, end))
        return;
    for (uint32_t x = start; x <= end; ++x)
        if (sim.chip[x] != 0xFF) {
            Reply(sim, Format("RB NG  %05X %02X", x, sim.chip[x]));
            return;
        }
    Reply(sim, "RB OK");
}

void AppendRecord(std::string &out, bool binary, uint8_t count, uint16_t address, uint8_t type,
                  const uint8_t *data) {
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    for (int i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    uint8_t check = static_cast<uint8_t>(-sum);
    if (binary) {
        out += ':';
        out += static_cast<char>(count);
        out += static_cast<char>(address >> 8);
        out += static_cast<char>(address & 0xFF);
        out += static_cast<char>(type);
        out.append(reinterpret_cast<const char *>(data), count);
        out += static_cast<char>(check);
    } else {
        out += Format(":%02X%04X%02X", count, address, type);
        for (int i = 0; i < count; ++i)
            out += Format("%02X", data[i]);
        out += Format("%02X", check);
    }
    out += "\r\n";
}

void Q11Read(SimProgrammer &sim, const std::string &arg, bool binary) {
    uint32_t start, end;
    if (!Q11Range(sim, "RR", arg, start, end))
        return;
    LogFormat(sim.log, "XFER", "read stream %05X-%05X %s", start, end, binary ? "binary" : "text");
    uint32_t sum = 0;
    bool segmentSent = false;
    long records = 0;
    for (uint32_t x = start; x <= end;) {
        if (x >= 0x10000 && !segmentSent) {
            const uint8_t segment[2] = {0x10, 0x00};
            AppendRecord(sim.out, binary, 2, 0, 2, segment);
            segmentSent = true;
        }
        uint32_t count = std::min<uint32_t>(32, end - x + 1);
        if (x < 0x10000)
            count = std::min<uint32_t>(count, 0x10000 - x);
        AppendRecord(sim.out, binary, static_cast<uint8_t>(count),
                     static_cast<uint16_t>(x & 0xFFFF), 0, sim.chip.data() + x);
        for (uint32_t i = 0; i < count; ++i)
            sum += sim.chip[x + i];
        x += count;
        ++records;
        if (records == sim.config.streamErrorAfter) {
            LogFormat(sim.log, "FAULT", "read stream broken after %ld records", records);
            Reply(sim, Q11Error('R', x - 1, sim.chip[x - 1], sim.chip[x - 1]));
            return;
        }
    }
    LogFormat(sim.log, "XFER", "read stream of %ld records", records);
    AppendRecord(sim.out, binary, 0, 0, 1, nullptr);
    Reply(sim, "RR END");
    Reply(sim, Format("RR OK %05X-%05X  CHECKSUM: %04X", start, end, SimSum16(sum)));
}

void Q11StartStream(SimProgrammer &sim, char letter, const std::string &arg, bool binary) {
    uint32_t start, end;
    std::string command = std::string("R") + letter;
    if (!Q11Range(sim, command, arg, start, end))
        return;
    if (letter == 'P') {
        for (uint32_t x = start; x <= end; ++x)
            if (sim.chip[x] != 0xFF) {
                Reply(sim, Format("RP NG  %05X %02X", x, sim.chip[x]));
                return;
            }
        Reply(sim, "RP OK");
    }
    sim.state = SimState::Stream;
    sim.streamCommand = letter;
    sim.streamBinary = binary;
    sim.streamDiscard = false;
    sim.streamStart = start;
    sim.streamEnd = end;
    sim.segmentBase = 0;
    sim.streamSum = 0;
    sim.streamRecords = 0;
    sim.inRecord = false;
    sim.record.clear();
    LogFormat(sim.log, "XFER", "%s stream %05X-%05X %s", command.c_str(), start, end,
              binary ? "binary" : "text");
}

void DispatchQuorvel11(SimProgrammer &sim, const std::string &text) {
    std::string command = text.substr(0, 2);
    std::string arg = text.size() > 2 ? text.substr(2) : "";
    bool binary = sim.binaryNext;
    sim.binaryNext = false;
    if (text == "RV") {
        sim.binaryNext = true;
        LogLine(sim.log, "NOTE", "binary records for the next command");
    } else if (text == "RA") {
        Reply(sim, "RA ");
    } else if (text == "RT") {
        Q11Version(sim);
    } else if (command == "RT") {
        Q11DeviceSetup(sim, arg);
    } else if (command == "RB") {
        Q11BlankCheck(sim, arg);
    } else if (command == "RW" || command == "RP" || command == "RC") {
        Q11StartStream(sim, command[1], arg, binary);
    } else if (command == "RR") {
        Q11Read(sim, arg, binary);
    } else {
        std::string shown = command;
        for (char &c : shown)
            if (c < 0x20 || c > 0x7E)
                c = '?';
        Reply(sim, shown + " NG  command error");
    }
}

// --- command lines -----------------------------------------------------------------------------

void TakeCommandLine(SimProgrammer &sim) {
    std::string text;
    for (char c : sim.line)
        if (c != '\r')
            text += c;
    bool overflow = sim.lineOverflow;
    sim.line.clear();
    sim.lineOverflow = false;
    if (text.empty() && !overflow)
        return; // an empty line is no command
    if (sim.config.silentAfter >= 0 && sim.commandsTaken >= sim.config.silentAfter) {
        LogFormat(sim.log, "FAULT", "silent after %ld commands", sim.commandsTaken);
        LogLine(sim.log, "CMD", EscapeWireText(text));
        sim.state = SimState::Silent;
        return;
    }
    ++sim.commandsTaken;
    LogLine(sim.log, "CMD", EscapeWireText(text) + (overflow ? " (too long)" : ""));
    if (overflow) {
        Reply(sim, sim.config.model == 11 ? "?? NG  command error" : "22");
        return;
    }
    size_t mark = sim.out.size();
    std::string key = text.substr(0, 2);
    if (!ForcedError(sim, key)) {
        if (sim.config.model == 11)
            DispatchQuorvel11(sim, text);
        else
            DispatchBuffered(sim, text);
    }
    size_t produced = sim.out.size() - mark;
    if (LongOperation(sim.config.model, key))
        HoldOutput(sim, mark);
    if (!sim.config.splitReplies.empty())
        SplitReply(sim, key, produced);
}

void CommandByte(SimProgrammer &sim, uint8_t byte) {
    if (byte == 0)
        return;
    if (byte == '\n') {
        TakeCommandLine(sim);
        return;
    }
    if (sim.line.size() >= 128)
        sim.lineOverflow = true;
    else
        sim.line += static_cast<char>(byte);
}

// --- raw download --------------------------------------------------------------------------------

void RawDownloadByte(SimProgrammer &sim, uint8_t byte) {
    BankBuffer(sim)[sim.rawPosition++] = byte;
    if (--sim.rawRemaining == 0) {
        LogFormat(sim.log, "XFER", "raw download done, %u bytes", sim.rawPosition);
        EnterCommand(sim);
        Reply(sim, "00");
    }
}

// --- block download ------------------------------------------------------------------------------

void FinishDownload(SimProgrammer &sim, const char *status) {
    EnterCommand(sim);
    Reply(sim, status);
}

// Answers 'S' or 'P'; the fifth refusal of the same header or block ends the transfer, as the
// host then stops sending it and reads the final reply.
void Refuse(SimProgrammer &sim, char answer, const char *what) {
    EmitByte(sim, static_cast<uint8_t>(answer));
    ++sim.tries;
    LogFormat(sim.log, "XFER", "%s refused with %c (%d)", what, answer, sim.tries);
    if (sim.tries >= 5)
        FinishDownload(sim, answer == 'S' ? "30" : "20");
}

void StopDownload(SimProgrammer &sim, const char *status, const char *why) {
    EmitByte(sim, '3');
    LogFormat(sim.log, "XFER", "download stopped with '3': %s", why);
    FinishDownload(sim, status);
}

void DownloadHeader(SimProgrammer &sim) {
    const uint8_t *h = sim.header;
    ++sim.headersSeen;
    uint8_t check = static_cast<uint8_t>(h[0] + h[1] + h[2] + h[3] + h[4]);
    LogFormat(sim.log, "XFER", "header %c %02X%02X%02X len=%u check=%s",
              (h[0] >= 0x20 && h[0] < 0x7F) ? h[0] : '?', h[1], h[2], h[3], h[4],
              check == h[5] ? "ok" : "bad");
    if (sim.config.headerNak != 0 && sim.headersSeen <= sim.config.headerNakCount) {
        LogFormat(sim.log, "FAULT", "download header %ld answered %c", sim.headersSeen,
                  sim.config.headerNak);
        Refuse(sim, sim.config.headerNak, "header");
        return;
    }
    if (check != h[5]) {
        Refuse(sim, 'S', "header");
        return;
    }
    int length = h[4];
    if (h[0] == 'A' && !sim.started) {
        sim.address = (static_cast<uint32_t>(h[1]) << 16) | (h[2] << 8) | h[3];
    } else if (h[0] == 'E' && sim.started && h[1] == '0' && h[2] == '0' && h[3] == '0') {
        // a following block continues where the last one ended
    } else if (h[0] == 'F' && sim.started && h[1] == 'E' && h[2] == 'N' && h[3] == 'D' &&
               length == 0) {
        EmitByte(sim, 'G');
        LogFormat(sim.log, "XFER", "block download done, %u bytes", sim.transferred);
        FinishDownload(sim, "00");
        return;
    } else {
        Refuse(sim, 'P', "header");
        return;
    }
    if (sim.address + static_cast<uint32_t>(length) > kSimBankBufferBytes) {
        StopDownload(sim, "13", "past the end of the buffer");
        return;
    }
    sim.started = true;
    sim.tries = 0;
    sim.blockLength = length;
    sim.block.clear();
    sim.inBlock = true;
    EmitByte(sim, 'G');
}

void DownloadBlock(SimProgrammer &sim) {
    ++sim.blocksSeen;
    uint8_t sum = 0;
    for (int i = 0; i < sim.blockLength; ++i)
        sum = static_cast<uint8_t>(sum + sim.block[i]);
    bool good = sum == sim.block[sim.blockLength];
    LogFormat(sim.log, "XFER", "block len=%d at %05X check=%s", sim.blockLength, sim.address,
              good ? "ok" : "bad");
    if (sim.blocksSeen == sim.config.stopAtBlock) {
        LogFormat(sim.log, "FAULT", "download stopped at block %ld", sim.blocksSeen);
        StopDownload(sim, "34", "cancelled");
        return;
    }
    if (sim.config.blockNak != 0 && sim.blocksSeen <= sim.config.blockNakCount) {
        LogFormat(sim.log, "FAULT", "download block %ld answered %c", sim.blocksSeen,
                  sim.config.blockNak);
        sim.block.clear();
        Refuse(sim, sim.config.blockNak, "block");
        return;
    }
    if (!good) {
        sim.block.clear();
        Refuse(sim, 'S', "block");
        return;
    }
    std::memcpy(BankBuffer(sim) + sim.address, sim.block.data(), sim.blockLength);
    sim.address += sim.blockLength;
    sim.transferred += sim.blockLength;
    sim.tries = 0;
    sim.inBlock = false;
    EmitByte(sim, 'G');
}

void BlockDownloadByte(SimProgrammer &sim, uint8_t byte) {
    if (sim.inBlock) {
        sim.block.push_back(byte);
        if (static_cast<int>(sim.block.size()) == sim.blockLength + 1)
            DownloadBlock(sim);
        return;
    }
    sim.header[sim.headerLength++] = byte;
    if (sim.headerLength == 6) {
        sim.headerLength = 0;
        DownloadHeader(sim);
    }
}

// --- block upload
// ----------------------------------------------------------------------------------

void AbandonUpload(SimProgrammer &sim, uint8_t byte) {
    LogFormat(sim.log, "XFER", "upload abandoned at %05X by byte %02X", sim.address, byte);
    EnterCommand(sim);
    ReceiveByte(sim, byte);
}

void UploadAnswer(SimProgrammer &sim, uint8_t byte) {
    if (byte == 'C') {
        LogFormat(sim.log, "XFER", "upload given up by the host at %05X", sim.address);
        EnterCommand(sim);
        return;
    }
    if (!sim.awaitingBlockAnswer) {
        if (byte == 'G') {
            sim.tries = 0;
            SendUploadBlock(sim);
        } else if (byte == 'S' || byte == 'P') {
            ++sim.tries;
            LogFormat(sim.log, "XFER", "upload header refused with %c (%d)", byte, sim.tries);
            SendUploadHeader(sim);
        } else {
            AbandonUpload(sim, byte);
        }
        return;
    }
    if (byte == 'G') {
        sim.tries = 0;
        sim.started = true;
        sim.address += sim.blockLength;
        if (sim.address > sim.uploadEnd) {
            static const uint8_t end[6] = {'F', 'E', 'N', 'D', 0x00, 0x1D};
            Emit(sim, std::string(reinterpret_cast<const char *>(end), 6));
            LogLine(sim.log, "XFER", "block upload done, end header sent");
            EnterCommand(sim);
        } else {
            SendUploadHeader(sim);
        }
    } else if (byte == 'S') {
        ++sim.tries;
        LogFormat(sim.log, "XFER", "upload block refused with S (%d)", sim.tries);
        if (sim.tries >= 5) {
            LogLine(sim.log, "XFER", "upload given up after five refusals");
            EnterCommand(sim);
        } else {
            SendUploadBlock(sim);
        }
    } else {
        AbandonUpload(sim, byte);
    }
}

// --- Quorvel-11 record stream --------------------------------------------------------------------

// Lifts the XOFF of --xoff: the Quorvel-11 has finished programming a record.
void ReleaseXoff(SimProgrammer &sim) {
    if (sim.xonAt < 0)
        return;
    sim.xonAt = -1;
    EmitByte(sim, 0x11);
    LogLine(sim.log, "XFER", "XON");
}

void StreamError(SimProgrammer &sim, const std::string &text) {
    ReleaseXoff(sim);
    Reply(sim, text);
    sim.streamDiscard = true;
}

void StreamRecord(SimProgrammer &sim, uint8_t count, uint16_t address, uint8_t type,
                  const uint8_t *data) {
    char letter = sim.streamCommand;
    LogFormat(sim.log, "RECORD", "type=%02X addr=%04X count=%u", type, address, count);
    if (sim.streamDiscard) {
        if (type == 1) {
            LogLine(sim.log, "XFER", "stream ended after its error");
            EnterCommand(sim);
        }
        return;
    }
    if (type == 2 && count == 2) {
        sim.segmentBase = ((static_cast<uint32_t>(data[0]) << 8) | data[1]) << 4;
        return;
    }
    if (type == 1) {
        LogFormat(sim.log, "XFER", "stream of %ld records done", sim.streamRecords);
        ReleaseXoff(sim);
        EnterCommand(sim);
        size_t mark = sim.out.size();
        Reply(sim, Format("R%c OK  SUM:%04X", letter, SimSum16(sim.streamSum)));
        HoldOutput(sim, mark);
        return;
    }
    if (type != 0)
        return;
    for (int i = 0; i < count; ++i) {
        uint32_t x = sim.segmentBase + address + i;
        if (x > sim.device.lastAddress) {
            StreamError(sim, Format("R%c NG  address over", letter));
            return;
        }
        uint8_t have = sim.chip[x];
        if (letter == 'C') {
            if (have != data[i]) {
                StreamError(sim, Q11Error('C', x, data[i], have));
                return;
            }
            sim.streamSum += have;
            continue;
        }
        uint8_t result = have & data[i];
        if (result != have) {
            sim.chip[x] = result;
            sim.chipChanged = true;
        }
        if (result != data[i]) {
            StreamError(sim, Q11Error(letter, x, data[i], result));
            return;
        }
        sim.streamSum += data[i];
    }
    ++sim.streamRecords;
    if (sim.config.xoffMs > 0 && sim.state == SimState::Stream) {
        // Programming the record takes a while: the host is held off meanwhile.
        if (sim.xonAt < 0) {
            EmitByte(sim, 0x13);
            LogLine(sim.log, "XFER", "XOFF");
        }
        sim.xonAt = sim.now + sim.config.xoffMs / 1000.0;
    }
    if (sim.streamRecords == sim.config.streamErrorAfter) {
        char kind = sim.config.streamErrorKind != 0 ? sim.config.streamErrorKind : letter;
        LogFormat(sim.log, "FAULT", "stream error line after %ld records", sim.streamRecords);
        uint32_t x = sim.segmentBase + address + (count > 0 ? count - 1 : 0);
        uint8_t value = count > 0 ? data[count - 1] : 0xFF;
        if (kind == 'H')
            StreamError(sim, Format("R%c NG  HEX SUM ERROR", letter));
        else
            StreamError(sim, Q11Error(kind == 'C' ? 'C' : letter, x, value, value ^ 0x01));
    }
}

// Leaves the stream when the host sends something that cannot start a record.
void StreamLeft(SimProgrammer &sim, uint8_t byte) {
    LogFormat(sim.log, "NOTE", "stream left by byte %02X", byte);
    ReleaseXoff(sim);
    EnterCommand(sim);
    ReceiveByte(sim, byte);
}

void StreamTextByte(SimProgrammer &sim, uint8_t byte) {
    if (!sim.inRecord) {
        if (byte == ':') {
            sim.inRecord = true;
            sim.record.clear();
        } else if (byte != '\r' && byte != '\n' && byte != ' ' && byte != 0) {
            StreamLeft(sim, byte);
        }
        return;
    }
    sim.record += static_cast<char>(byte);
    if (sim.record.size() < 8)
        return;
    size_t count = HexToByte(sim.record.c_str(), 2);
    if (sim.record.size() < 8 + 2 * count + 2)
        return;
    sim.inRecord = false;
    std::vector<uint8_t> bytes;
    bool good = AllHex(sim.record);
    for (size_t i = 0; i + 1 < sim.record.size(); i += 2)
        bytes.push_back(HexToByte(sim.record.c_str() + i, 2));
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    if (!good || sum != 0) {
        LogLine(sim.log, "RECORD", "bad check: :" + EscapeWireText(sim.record));
        if (!sim.streamDiscard)
            StreamError(sim, Format("R%c NG  HEX SUM ERROR", sim.streamCommand));
        return;
    }
    StreamRecord(sim, bytes[0], static_cast<uint16_t>((bytes[1] << 8) | bytes[2]), bytes[3],
                 bytes.data() + 4);
}

void StreamBinaryByte(SimProgrammer &sim, uint8_t byte) {
    if (!sim.inRecord) {
        if (byte == ':') {
            sim.inRecord = true;
            sim.record.clear();
        } else if (byte != '\r' && byte != '\n' && byte != 0) {
            StreamLeft(sim, byte);
        }
        return;
    }
    sim.record += static_cast<char>(byte);
    if (sim.record.size() < 4)
        return;
    size_t count = static_cast<uint8_t>(sim.record[0]);
    if (sim.record.size() < 4 + count + 3)
        return;
    sim.inRecord = false;
    const uint8_t *r = reinterpret_cast<const uint8_t *>(sim.record.data());
    uint8_t sum = 0;
    for (size_t i = 0; i < 4 + count + 1; ++i)
        sum = static_cast<uint8_t>(sum + r[i]);
    bool framed = r[4 + count + 1] == '\r' && r[4 + count + 2] == '\n';
    if (sum != 0 || !framed) {
        LogLine(sim.log, "RECORD",
                framed ? "bad check in a binary record" : "binary record without CR LF");
        if (!sim.streamDiscard)
            StreamError(sim, Format("R%c NG  HEX SUM ERROR", sim.streamCommand));
        return;
    }
    StreamRecord(sim, r[0], static_cast<uint16_t>((r[1] << 8) | r[2]), r[3], r + 4);
}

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
        if (sim.streamBinary)
            StreamBinaryByte(sim, byte);
        else
            StreamTextByte(sim, byte);
        return;
    }
}

} // namespace

uint16_t SimSum16(uint32_t sum) {
    return static_cast<uint16_t>(sum & 0xFFFF);
}

int SimInit(SimProgrammer &sim, const SimConfig &config, WireLog *log, std::string &error) {
    sim.config = config;
    sim.log = log;
    sim.firmware = SimVersionNumber(config.firmware);
    sim.chip.assign(kSimChipBytes, 0xFF);
    sim.buffer.assign(static_cast<size_t>(kSimBufferBanks) * kSimBankBufferBytes, 0xFF);
    if (!config.chipFile.empty()) {
        std::ifstream file(config.chipFile, std::ios::binary);
        if (file) {
            file.read(reinterpret_cast<char *>(sim.chip.data()), kSimChipBytes);
            if (file.bad()) {
                error = "cannot read the chip file " + config.chipFile;
                return 0;
            }
        } else if (errno != ENOENT) {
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
        sim.chipChanged = false;
    }
    return 1;
}

void SimReceive(SimProgrammer &sim, const uint8_t *data, size_t size, bool understood, double now) {
    sim.lastActivity = now;
    sim.now = now;
    ClampKept(sim);
    for (size_t i = 0; i < size; ++i) {
        ++sim.receivedBytes;
        ReceiveByte(sim, understood ? data[i] : kGarbage[data[i] % sizeof kGarbage]);
    }
    // Nothing overtakes a reply that is held back.
    FlushToHeld(sim);
}

void SimTouch(SimProgrammer &sim, double now) {
    sim.lastActivity = now;
}

void SimSent(SimProgrammer &sim, double now) {
    if (!sim.heldAwaitsSend)
        return;
    sim.heldAwaitsSend = false;
    sim.heldSince = now;
}

double SimDeadline(const SimProgrammer &sim) {
    if (!sim.held.empty())
        return HeldDue(sim);
    if (sim.xonAt >= 0)
        return sim.xonAt;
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

void SimTick(SimProgrammer &sim, double now) {
    sim.now = now;
    ClampKept(sim);
    while (!sim.held.empty() && now >= HeldDue(sim)) {
        sim.out += sim.held.front().bytes;
        LogLine(sim.log, "NOTE", sim.held.front().note);
        sim.held.erase(sim.held.begin());
        sim.heldSince = now;
        sim.heldAwaitsSend = !sim.held.empty() && sim.held.front().gap > 0;
        sim.outKept = sim.out.size();
        sim.lastActivity = now;
    }
    if (!sim.held.empty())
        return;
    if (sim.xonAt >= 0) {
        if (now < sim.xonAt)
            return;
        ReleaseXoff(sim);
        sim.lastActivity = now;
    }
    double deadline = SimDeadline(sim);
    if (deadline < 0 || now < deadline)
        return;
    SimState state = sim.state;
    LogLine(sim.log, "NOTE", "the host fell silent in the middle of a transfer");
    EnterCommand(sim);
    // The buffered programmers report the time-out; an upload and a Quorvel-11 stream simply
    // end, as nobody waits for a line there.
    if (state == SimState::RawDownload || state == SimState::BlockDownload)
        Reply(sim, "32");
}

int SimDumpChip(const SimProgrammer &sim, const std::string &path) {
    size_t size = sim.hasDevice ? SimDeviceBytes(sim.device) : kSimChipBytes;
    std::string temporary = path + ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return 0;
    bool good = std::fwrite(sim.chip.data(), 1, size, file) == size;
    good = std::fclose(file) == 0 && good;
    if (!good || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}
