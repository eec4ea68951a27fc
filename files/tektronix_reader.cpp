// Tektronix hex reader: '/' records with a 16-bit address relative to the image and two digit-sum
// checksums, each of which is asked about when it is wrong.
#include "files/file_formats.h"
#include "files/file_messages.h"
#include "files/record_text.h"
#include "link/hex_text.h"

int ReadTektronix(WindowRef owner, ByteSource &source, LoadReport &report) {
    StopReading = 0;
    if (FileOffset != 0)
        ShowFileWarning(owner, MsgOffsetIgnored);
    RecordLine line;
    while (!StopReading && ReadRecordLine(source, line) > 0) {
        const char *t = line.text;
        if (t[0] != '/') {
            ShowFileWarning(owner, MsgWrongFormat);
            StopReading = 1;
            ReportProblem(report, line.number, MsgWrongFormat);
            break;
        }
        uint32_t address = HexToInt(t + 1, 4);
        unsigned count = HexPairValue(t + 5);
        uint8_t headerCheck = HexPairValue(t + 7);
        if (static_cast<uint8_t>(SumHexDigits(t + 1, 6)) != headerCheck &&
            !AskFileQuestion(owner, MsgHeaderCheckWrong)) {
            StopReading = 1;
            ReportProblem(report, line.number, "Tektronix header checksum mismatch");
            break;
        }
        // Data cut short by the line's end would be stored as bytes the file does not hold.
        if (LineTextLength(line) < 9 + 2 * std::size_t{count}) {
            ShowFileWarning(owner, MsgWrongFormat);
            StopReading = 1;
            ReportProblem(report, line.number, "Tektronix record shorter than its count");
            break;
        }
        uint8_t bytes[256];
        unsigned dataSum = 0;
        const char *data = t + 9;
        DecodeHexDigitSum(data, count, bytes, dataSum);
        // In 64 bits, so that a buffer start near the top of the 32-bit range drops the record
        // instead of wrapping it round to the image's low addresses.
        NoteFileData(address, count);
        StoreInImage(uint64_t{LoadBufferStart} + address, address, bytes, count);
        uint8_t dataCheck = HexPairValue(data + 2 * count);
        if (static_cast<uint8_t>(dataSum) != dataCheck &&
            !AskFileQuestion(owner, MsgChecksumRetry)) {
            StopReading = 1;
            ReportProblem(report, line.number, "Tektronix data checksum mismatch");
        }
    }
    if (source.Failed())
        ReportProblem(report, line.number, "the file could not be read to its end");
    return report.complete;
}
