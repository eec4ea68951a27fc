// Motorola S reader: S1, S2 and S3 data records, S7, S8 and S9 end the load, the other record
// types are passed over, and a line that is no S-record ends the load with a message.
#include "files/file_formats.h"
#include "files/file_messages.h"
#include "files/record_text.h"
#include "link/hex_text.h"

int ReadMotorolaS(WindowRef owner, ByteSource &source, LoadReport &report) {
    StopReading = 0;
    RecordLine line;
    uint8_t bytes[256];
    while (!StopReading && ReadRecordLine(source, line) > 0) {
        const char *t = line.text;
        const char *refusal = nullptr;
        if (t[0] == 0x1A)
            refusal = MsgWrongFormatEof;
        else if (t[0] == '\r')
            refusal = MsgWrongFormatCr;
        else if (t[0] != 'S')
            refusal = MsgWrongFormatNotS;
        if (refusal != nullptr) {
            ShowFileWarning(owner, refusal);
            StopReading = 1;
            ReportProblem(report, line.number, refusal);
            break;
        }
        unsigned type = HexToInt(t + 1, 1);
        unsigned count = HexPairValue(t + 2);
        unsigned sum = count;
        if (type >= 1 && type <= 3) {
            unsigned addressBytes = type + 1;
            // A record whose count does not cover its address and checksum, or whose line ends
            // before the count says, is cut short: it ends the load before anything is stored.
            if (count < addressBytes + 1 || LineTextLength(line) < 4 + 2 * std::size_t{count}) {
                ShowFileWarning(owner, MsgWrongFormatCr);
                StopReading = 1;
                ReportProblem(report, line.number, "S-record shorter than its count");
                break;
            }
            uint8_t field[4];
            uint32_t address = 0;
            if (DecodeHexDigitsOnly(t + 4, addressBytes, field, sum)) {
                for (unsigned i = 0; i < addressBytes; ++i)
                    address = address << 8 | field[i];
            } else {
                address = HexToInt(t + 4, 2 * addressBytes);
                sum += SumHexBytes(t + 4, addressBytes);
            }
            unsigned dataCount = count - addressBytes - 1;
            const char *data = t + 4 + 2 * addressBytes;
            sum += DecodeHexBytes(data, dataCount, bytes);
            uint8_t stored = HexPairValue(data + 2 * dataCount);
            // A wrong checksum is asked about before the record lands, so that No keeps the
            // image free of the damaged bytes; Yes stores them and reads on.
            if (stored != static_cast<uint8_t>(~sum)) {
                if (!AskFileQuestion(owner, MsgChecksumRetry)) {
                    StopReading = 1;
                    ReportProblem(report, line.number, "S-record checksum mismatch");
                    break;
                }
            }
            StoreRecordBytes(address, bytes, dataCount);
        } else if (type >= 7 && type <= 9) {
            StopReading = 1;
        }
        // S0 headers, S5/S6 counts and other types carry nothing for the image.
    }
    if (source.Failed())
        ReportProblem(report, line.number, "the file could not be read to its end");
    return report.complete;
}
