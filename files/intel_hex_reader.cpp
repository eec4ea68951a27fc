// Intel HEX reader: data (00 and 81), extended segment (02) and end (01) records; every other
// record and every line not starting with ':' is passed over.
#include "files/file_formats.h"
#include "files/record_text.h"
#include "link/hex_text.h"

int ReadIntelHex(WindowRef, ByteSource &source, LoadReport &report) {
    StopReading = 0;
    uint32_t segment = 0;
    RecordLine line;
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
        // A record cut short (a truncated file, a broken line) would store bytes that are not
        // in the file; it ends the load as a bad checksum does, before anything of it is stored.
        if (count > 0 && LineTextLength(line) < 11 + 2 * std::size_t{count}) {
            StopReading = 1;
            ReportProblem(report, line.number, "Intel HEX record shorter than its length");
            break;
        }
        unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
        const char *data = t + 9;
        if (type == 0x00 || type == 0x81) {
            sum += PlaceRecordData(segment * 16u + address, count, data);
        } else {
            if (type == 0x02)
                segment = HexToInt(data, 4);
            else if (type == 0x04 && HexToInt(data, 4) != 0)
                report.ignoredLinearAddress = 1;
            sum += SumHexBytes(data, count);
        }
        uint8_t stored = HexPairValue(data + 2 * count);
        if (stored != static_cast<uint8_t>(0x100 - (sum & 0xFF))) {
            StopReading = 1;
            ReportProblem(report, line.number, "Intel HEX record checksum mismatch");
        }
    }
    if (source.Failed())
        ReportProblem(report, line.number, "the file could not be read to its end");
    return report.complete;
}
