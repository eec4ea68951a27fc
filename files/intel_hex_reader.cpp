// Intel HEX reader: data (00 and 81), extended segment (02), extended linear (04) and end (01)
// records; every other record and every line not starting with ':' is passed over.
#include <cstdio>

#include "files/file_formats.h"
#include "files/file_messages.h"
#include "files/record_text.h"
#include "link/hex_text.h"

namespace {
// Ends the load at a bad record and tells the user where, so that a file read only in part is
// never taken for a whole one.
void StopAtRecord(WindowRef owner, LoadReport &report, const RecordLine &line, uint32_t address,
                  const char *message, const char *problem) {
    char text[256];
    std::snprintf(text, sizeof text, message, line.number, static_cast<unsigned long>(address));
    ShowFileWarning(owner, text);
    StopReading = 1;
    char where[64];
    std::snprintf(where, sizeof where, " (record address %05lX)",
                  static_cast<unsigned long>(address));
    ReportProblem(report, line.number, std::string(problem) + where);
}
} // namespace

int ReadIntelHex(WindowRef owner, ByteSource &source, LoadReport &report) {
    StopReading = 0;
    // The address the last segment (02) or linear (04) record set; each replaces what the other
    // set, as the toolchains that mix them expect.
    uint32_t base = 0;
    RecordLine line;
    uint8_t bytes[256];
    while (!StopReading && ReadRecordLine(source, line) > 0) {
        const char *t = line.text;
        if (t[0] != ':')
            continue;
        unsigned count = HexPairValue(t + 1);
        unsigned address = HexPairValue(t + 3) * 0x100u + HexPairValue(t + 5);
        unsigned type = HexPairValue(t + 7);
        if (count == 0 && type == 0x01) {
            StopReading = 1;
            break;
        }
        uint32_t recordAddress = base + address;
        // A record cut short (a truncated file, a broken line) would store bytes that are not
        // in the file.
        if (count > 0 && LineTextLength(line) < 11 + 2 * std::size_t{count}) {
            StopAtRecord(owner, report, line, recordAddress, MsgIntelHexRecordShort,
                         "Intel HEX record shorter than its length");
            break;
        }
        const char *data = t + 9;
        unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
        sum += DecodeHexBytes(data, count, bytes);
        uint8_t stored = HexPairValue(data + 2 * count);
        // The checksum cannot tell a damaged address from damaged data, so the bad record's bytes
        // are kept out of the image: stored, they might overwrite good bytes anywhere in it.
        if (stored != static_cast<uint8_t>(0x100 - (sum & 0xFF))) {
            StopAtRecord(owner, report, line, recordAddress, MsgIntelHexChecksum,
                         "Intel HEX record checksum mismatch");
            break;
        }
        if (type == 0x00 || type == 0x81)
            StoreRecordBytes(recordAddress, bytes, count);
        else if (type == 0x02)
            base = static_cast<uint32_t>(HexToInt(data, 4)) * 16u;
        else if (type == 0x04)
            base = static_cast<uint32_t>(HexToInt(data, 4)) << 16;
    }
    if (source.Failed())
        ReportProblem(report, line.number, "the file could not be read to its end");
    return report.complete;
}
