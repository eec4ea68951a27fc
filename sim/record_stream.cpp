// Quorvel-11 record streams: the host's records taken, checked and written; a read's records.
#include "sim/record_stream.h"

#include <algorithm>
#include <vector>

#include "link/hex_text.h"
#include "sim/output_pacing.h"
#include "sim/programmer.h"
#include "sim/quorvel11_commands.h"
#include "sim/reply_text.h"

namespace qvsim {
namespace {

// Takes a host's record stream byte by byte and, in the other direction, produces one for a read.
// StartStream resets sim.stream and sets the state; StreamByte then feeds the text or binary
// reader, which collects a record, verifies its check and passes it to StreamRecord to program or
// compare. The first error sends one line and sets discard, after which records are swallowed
// until an end record returns to command mode. ReadStream needs none of that state: one call
// queues all its records and the closing lines.
std::string Q11Error(char letter, uint32_t address, uint32_t data, uint32_t device) {
    return Format("R%c NG  %05X %02X %02X", letter, address, data & 0xFF, device & 0xFF);
}

// `spoilCheck` sends the record with a check that does not match it.
void AppendRecord(std::string &out, bool binary, uint8_t count, uint16_t address, uint8_t type,
                  const uint8_t *data, bool spoilCheck = false) {
    // The check is the negated sum, so that all bytes with the check add up to 0 modulo 256. One
    // byte FF at address 0010 gives 01+00+10+00+FF = 110, kept as 10, and the check is F0.
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    for (int i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    uint8_t check = static_cast<uint8_t>(-sum);
    // XOR with a non-zero value cannot give the same byte back, so the check is sure to be wrong:
    // F0 becomes AA.
    if (spoilCheck)
        check = static_cast<uint8_t>(check ^ 0x5A);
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

// Reports the stream's error and stays in the stream state, because the host may still be sending
// records that must not be taken for commands. Callers return at once, leaving the rest of the
// record untouched.
void StreamError(SimProgrammer &sim, const std::string &text) {
    ReleaseXoff(sim);
    Reply(sim, text);
    sim.stream.discard = true;
}

void StreamRecord(SimProgrammer &sim, uint8_t count, uint16_t address, uint8_t type,
                  const uint8_t *data) {
    SimStream &s = sim.stream;
    char letter = s.command;
    LogFormat(sim.log, "RECORD", "type=%02X addr=%04X count=%u", type, address, count);
    // The error line was the stream's reply, so the end record gets no answer here; it only leads
    // back to command mode.
    if (s.discard) {
        if (type == 1) {
            LogLine(sim.log, "XFER", "stream ended after its error");
            EnterCommand(sim);
        }
        return;
    }
    if (type == 2 && count == 2) {
        // The two bytes are a segment, that is, address bits 4 to 19: 10 00 gives 1000 << 4 =
        // 10000. The base holds for the data records that follow, until another one replaces it.
        s.segmentBase = ((static_cast<uint32_t>(data[0]) << 8) | data[1]) << 4;
        return;
    }
    if (type == 1) {
        LogFormat(sim.log, "XFER", "stream of %ld records done", s.records);
        ReleaseXoff(sim);
        EnterCommand(sim);
        // The mark is taken before the reply is queued, so HoldOutput gets the output size from
        // just before the OK line.
        size_t mark = sim.out.size();
        Reply(sim, Format("R%c OK  SUM:%04X", letter, SimSum16(s.sum)));
        HoldOutput(sim, mark);
        return;
    }
    if (type != 0)
        return;
    for (int i = 0; i < count; ++i) {
        uint32_t x = s.segmentBase + address + i;
        if (x > sim.setup.device.lastAddress) {
            StreamError(sim, Format("R%c NG  address over", letter));
            return;
        }
        uint8_t have = sim.chip[x];
        if (letter == 'C') {
            if (have != data[i]) {
                StreamError(sim, Q11Error('C', x, data[i], have));
                return;
            }
            s.sum += have;
            continue;
        }
        // Programming can only clear bits, so the cell becomes the AND of old and new: F0
        // programmed with 3C gives 30. That differs from 3C and ends in an error, but the cell
        // keeps 30, as do the cells already written by this record.
        uint8_t result = have & data[i];
        if (result != have) {
            sim.chip[x] = result;
            sim.chipChanged = true;
        }
        if (result != data[i]) {
            StreamError(sim, Q11Error(letter, x, data[i], result));
            return;
        }
        s.sum += data[i];
    }
    ++s.records;
    if (sim.config.xoffMs > 0 && sim.state == SimState::Stream) {
        // Programming the record takes a while: the host is held off meanwhile.
        if (s.xonAt < 0) {
            EmitByte(sim, 0x13);
            LogLine(sim.log, "XFER", "XOFF");
        }
        // Each further record moves the release time on, while XOFF itself is sent only when none
        // is outstanding (xonAt below zero). xoffMs is in milliseconds and sim.now in seconds.
        s.xonAt = sim.now + sim.config.xoffMs / 1000.0;
    }
    // The configured error comes after the record has been fully handled. It names the record's
    // last byte and shows a device value with the lowest bit flipped, so the two always differ: 5A
    // is reported against 5B. An empty record uses its own address and FF.
    if (s.records == sim.config.streamErrorAfter) {
        char kind = sim.config.streamErrorKind != 0 ? sim.config.streamErrorKind : letter;
        LogFormat(sim.log, "FAULT", "stream error line after %ld records", s.records);
        uint32_t x = s.segmentBase + address + (count > 0 ? count - 1 : 0);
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
    // The state has to change before the byte is received again, so that it counts as the start of
    // a command and not as part of the stream.
    EnterCommand(sim);
    ReceiveByte(sim, byte);
}

void StreamTextByte(SimProgrammer &sim, uint8_t byte) {
    SimStream &s = sim.stream;
    if (!s.inRecord) {
        if (byte == ':') {
            s.inRecord = true;
            s.record.clear();
        } else if (byte != '\r' && byte != '\n' && byte != ' ' && byte != 0) {
            StreamLeft(sim, byte);
        }
        return;
    }
    s.record += static_cast<char>(byte);
    // The colon is not stored, so the first 8 digits are count, address and type. The whole record
    // is 8 + 2 * count + 2 digits: a count of 10 hex makes 42.
    if (s.record.size() < 8)
        return;
    size_t count = HexToByte(s.record.c_str(), 2);
    if (s.record.size() < 8 + 2 * count + 2)
        return;
    s.inRecord = false;
    std::vector<uint8_t> bytes;
    bool good = AllHex(s.record);
    for (size_t i = 0; i + 1 < s.record.size(); i += 2)
        bytes.push_back(HexToByte(s.record.c_str() + i, 2));
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    if (!good || sum != 0) {
        LogLine(sim.log, "RECORD", "bad check: :" + EscapeWireText(s.record));
        // Once a stream has failed, further bad records are logged but not answered, so the host
        // sees one error line.
        if (!s.discard)
            StreamError(sim, Format("R%c NG  HEX SUM ERROR", s.command));
        return;
    }
    StreamRecord(sim, bytes[0], static_cast<uint16_t>((bytes[1] << 8) | bytes[2]), bytes[3],
                 bytes.data() + 4);
}

void StreamBinaryByte(SimProgrammer &sim, uint8_t byte) {
    SimStream &s = sim.stream;
    if (!s.inRecord) {
        if (byte == ':') {
            s.inRecord = true;
            s.record.clear();
        } else if (byte != '\r' && byte != '\n' && byte != 0) {
            StreamLeft(sim, byte);
        }
        return;
    }
    s.record += static_cast<char>(byte);
    if (s.record.size() < 4)
        return;
    // The cast matters where char is signed: a count of 80 hex would otherwise turn into a huge
    // size_t. Data may contain ':' or CR, so only the count tells where the record ends; the 3
    // extra bytes are the check, CR and LF.
    size_t count = static_cast<uint8_t>(s.record[0]);
    if (s.record.size() < 4 + count + 3)
        return;
    s.inRecord = false;
    const uint8_t *r = reinterpret_cast<const uint8_t *>(s.record.data());
    uint8_t sum = 0;
    // The sum covers header, data and check but not the closing CR LF, which is tested separately.
    for (size_t i = 0; i < 4 + count + 1; ++i)
        sum = static_cast<uint8_t>(sum + r[i]);
    bool framed = r[4 + count + 1] == '\r' && r[4 + count + 2] == '\n';
    if (sum != 0 || !framed) {
        LogLine(sim.log, "RECORD",
                framed ? "bad check in a binary record" : "binary record without CR LF");
        if (!s.discard)
            StreamError(sim, Format("R%c NG  HEX SUM ERROR", s.command));
        return;
    }
    StreamRecord(sim, r[0], static_cast<uint16_t>((r[1] << 8) | r[2]), r[3], r + 4);
}

} // namespace

// Sends XON only if an XOFF is outstanding, so it can be called on any way out of a stream. It
// runs before the final or error line is queued.
void ReleaseXoff(SimProgrammer &sim) {
    if (sim.stream.xonAt < 0)
        return;
    sim.stream.xonAt = -1;
    EmitByte(sim, 0x11);
    LogLine(sim.log, "XFER", "XON");
}

void ReadStream(SimProgrammer &sim, const std::string &arg, bool binary) {
    uint32_t start, end;
    if (!Q11Range(sim, "RR", arg, start, end))
        return;
    LogFormat(sim.log, "XFER", "read stream %05X-%05X %s", start, end, binary ? "binary" : "text");
    uint32_t sum = 0;
    bool segmentSent = false;
    long records = 0;
    for (uint32_t x = start; x <= end;) {
        // Record addresses have 16 bits, so one segment record with base 10000 goes out before the
        // first data at or above it. A read starting there sends it first.
        if (x >= 0x10000 && !segmentSent) {
            const uint8_t segment[2] = {0x10, 0x00};
            AppendRecord(sim.out, binary, 2, 0, 2, segment);
            segmentSent = true;
        }
        // At most 32 bytes go into a record, and none crosses 10000, where the 16-bit address
        // would wrap. Reading 0FFF0-1000F gives 16 bytes at FFF0, the segment record, then 16
        // bytes at 0000.
        uint32_t count = std::min<uint32_t>(32, end - x + 1);
        if (x < 0x10000)
            count = std::min<uint32_t>(count, 0x10000 - x);
        // Records are numbered from 1, so a configured 0 matches none of the faults below.
        ++records;
        // The programmer's check sum is of the chip, whatever became of the record on the line.
        if (records == sim.config.dropReadRecord) {
            LogFormat(sim.log, "FAULT", "read record %ld at %05X left out", records, x);
        } else {
            const bool spoil = records == sim.config.badReadCheck;
            if (spoil)
                LogFormat(sim.log, "FAULT", "read record %ld at %05X with a wrong check", records,
                          x);
            AppendRecord(sim.out, binary, static_cast<uint8_t>(count),
                         static_cast<uint16_t>(x & 0xFFFF), 0, sim.chip.data() + x, spoil);
        }
        for (uint32_t i = 0; i < count; ++i)
            sum += sim.chip[x + i];
        x += count;
        // A broken read stops with an error line in place of the end record and the RR lines. x
        // has already moved past the record, so x - 1 is its last address: after two full records
        // from 0, that is 0003F.
        if (records == sim.config.streamErrorAfter) {
            LogFormat(sim.log, "FAULT", "read stream broken after %ld records", records);
            Reply(sim, Q11Error('R', x - 1, sim.chip[x - 1], sim.chip[x - 1]));
            return;
        }
    }
    LogFormat(sim.log, "XFER", "read stream of %ld records", records);
    // The end record has no data, so the null pointer is not read; in text form it is :00000001FF.
    AppendRecord(sim.out, binary, 0, 0, 1, nullptr);
    Reply(sim, "RR END");
    Reply(sim, Format("RR OK %05X-%05X  CHECKSUM: %04X", start, end, SimSum16(sum)));
}

void StartStream(SimProgrammer &sim, char letter, const std::string &arg, bool binary) {
    uint32_t start, end;
    std::string command = std::string("R") + letter;
    if (!Q11Range(sim, command, arg, start, end))
        return;
    // RP checks that the whole range is blank and answers before any record is sent. RW and RC
    // give no reply here; their first answer comes with an error or the end record.
    if (letter == 'P') {
        for (uint32_t x = start; x <= end; ++x)
            if (sim.chip[x] != 0xFF) {
                Reply(sim, Format("RP NG  %05X %02X", x, sim.chip[x]));
                return;
            }
        Reply(sim, "RP OK");
    }
    // The state changes only after the range and blank checks, so a refused command leaves the
    // host in command mode. xonAt is not reset here: the ways out of a stream in this file have
    // released any XOFF by then.
    sim.state = SimState::Stream;
    SimStream &s = sim.stream;
    s.command = letter;
    s.binary = binary;
    s.discard = false;
    s.start = start;
    s.end = end;
    s.segmentBase = 0;
    s.sum = 0;
    s.records = 0;
    s.inRecord = false;
    s.record.clear();
    LogFormat(sim.log, "XFER", "%s stream %05X-%05X %s", command.c_str(), start, end,
              binary ? "binary" : "text");
}

// The form is fixed when the stream starts. The two readers also differ between records: text
// skips spaces, while in binary a space leaves the stream.
void StreamByte(SimProgrammer &sim, uint8_t byte) {
    if (sim.stream.binary)
        StreamBinaryByte(sim, byte);
    else
        StreamTextByte(sim, byte);
}

} // namespace qvsim
