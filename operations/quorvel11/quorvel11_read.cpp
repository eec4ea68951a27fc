// The Quorvel-11 read: the programmer sends the chip as Intel HEX records, text lines in Normal
// mode and the binary form in High Speed mode, followed by two closing lines with its check sum.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "operations/frame/held_finish.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/frame/reply_fields.h"
#include "operations/quorvel11/hex_record.h"
#include "operations/frame/programmer_errors.h"
#include "operations/quorvel11/quorvel11_read.h"
#include "operations/quorvel11/record_stream.h"
#include "operations/frame/transfer_progress.h"
#include "operations/frame/transfer_wait.h"
#include "operations/frame/worker_steps.h"
#include "operations/frame/worker_texts.h"

namespace {
// How often a Quorvel-11 read runs before a sum that differs counts as confirmed.
constexpr int Quorvel11ReadsMax = 3;

std::string ReadIncompleteText(uint32_t missing) {
    char count[32];
    std::snprintf(count, sizeof count, "%u byte%s", static_cast<unsigned>(missing),
                  missing == 1 ? "" : "s");
    char text[200];
    std::snprintf(text, sizeof text, ReadIncompleteMessage, count);
    return text;
}

// The programmer's failure line in place of a record or a closing line: 'R', its command's
// letter, a blank and "NG".
bool IsFailureLine(const char *line) {
    return line[0] == 'R' && line[1] != '\0' && line[2] != '\0' && line[3] == 'N' && line[4] == 'G';
}

std::string ReadFailedText(const char *line) {
    std::string shown(line);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    char text[200];
    std::snprintf(text, sizeof text, ReadFailedByProgrammerMessage, shown.c_str());
    return text;
}

class StreamReader {
public:
    // `settle`: a closing sum that differs from the PC's sends the read again (off for the reads
    // that settle it). What arrives goes into `destination` (ImageSize bytes).
    StreamReader(WindowRef mainWindow, bool highSpeed, bool settle, uint8_t *destination)
        : mainWindow_(mainWindow), highSpeed_(highSpeed), settle_(settle),
          destination_(destination), range_(OperationRange), progress_(mainWindow) {}

    void Run();
    // The closing line's sum, once the read has come to its end.
    std::optional<uint16_t> reportedSum;

private:
    // A data record: its bytes go to the image for the device addresses inside the range; bytes
    // for addresses outside it would land outside the range the user chose, and are dropped.
    void Store(uint32_t address, const uint8_t *data, unsigned count) {
        const uint32_t x = segmentBase_ + address;
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t at = x + i;
            if (at < range_.DeviceStart || at > range_.DeviceEnd)
                continue;
            const uint32_t offset = at - range_.DeviceStart;
            destination_[range_.BufferStart + offset] = data[i];
            if (!arrived_[offset]) {
                arrived_[offset] = true;
                ++arrivedCount_;
            }
        }
        progress_.ShowAmount(arrivedCount_, arrived_.size());
    }
    void ShowPercent(uint32_t address) {
        const uint32_t x = segmentBase_ + address;
        const uint32_t done = x > range_.DeviceStart ? x - range_.DeviceStart : 0;
        progress_.ShowPercent(PercentOf(done, range_.DeviceEnd - range_.DeviceStart));
    }
    // Takes one record; true once the end record has been handled (the worker is over).
    bool Take(int type, unsigned count, uint32_t address, const uint8_t *data);
    // The finish of every way out: the port's line set-up back for the model after a binary
    // receive, so that the next write is held by the programmer's XOFF again.
    void Finish() {
        if (highSpeed_ && LinkPort())
            ConfigureLinkPort(*LinkPort());
        FinishOperation(mainWindow_);
    }
    // The data stopped, or the programmer said why (`failureLine`, when it did).
    void Broken(const char *failureLine = nullptr) {
        Finish();
        ReportOutcome(mainWindow_, OperationOutcome::LinkFault,
                      failureLine ? ReadFailedText(failureLine) : ReadStreamBrokenMessage,
                      MbOk | MbIconWarning);
    }
    // One line of the Normal form. The programmer reads the chip as it sends, so it may pause
    // between lines, as between the bytes of the High Speed form: the same silence ends it.
    bool ReadLine(char *line, std::size_t size);
    bool ReadTextRecords();
    bool ReadBinaryRecords();
    void Closing();
    // The range's bytes as they arrived differ from the programmer's sum: the read runs again,
    // Quorvel11ReadsMax times in all, until a read matches its sum or two reads that the
    // programmer summed alike agree byte for byte; true with the image holding that read and
    // `sum` its sum, false with the operation finished and its failure told.
    bool SettleSum(uint16_t &sum);

    WindowRef mainWindow_;
    bool highSpeed_;
    bool settle_;
    uint8_t *destination_;
    OperationRangeState range_;
    TransferProgress progress_;
    uint32_t segmentBase_ = 0;
    // Which device addresses of the range a record has brought. A record skipped for its check,
    // or one the programmer never sent, leaves the image's old bytes in its place, and an end
    // record with the programmer's "OK" after it does not make up for them.
    std::vector<bool> arrived_ = std::vector<bool>(
        range_.DeviceStart <= range_.DeviceEnd ? range_.DeviceEnd - range_.DeviceStart + 1 : 0);
    uint32_t arrivedCount_ = 0;
    // The programmer's failure line that ended the records, when one did.
    std::string failureLine_;
};

bool StreamReader::Take(int type, unsigned count, uint32_t address, const uint8_t *data) {
    if (type == RecordData && count > 0) {
        ShowPercent(address);
        Store(address, data, count);
    } else if (type == RecordEnd) {
        Closing();
        return true;
    } else if (type == RecordSegment && count == 2) {
        segmentBase_ = 16u * (data[0] * 256u + data[1]);
    }
    return false;
}

// The two lines after the end record; the second carries "OK" and the check sum. They are read
// before the link is given back.
void StreamReader::Closing() {
    char first[112] = {}, second[112] = {};
    bool got = ReadLine(first, sizeof first);
    // A programmer that fails the read says so in place of the first closing line or the second.
    if (got && IsFailureLine(first)) {
        Broken(first);
        return;
    }
    got = got && ReadLine(second, sizeof second);
    if (!got || second[0] != 'R' || second[1] != 'R' || second[3] != 'O' || second[4] != 'K') {
        Broken(got && IsFailureLine(second) ? second : nullptr);
        return;
    }
    const uint32_t missing = static_cast<uint32_t>(arrived_.size()) - arrivedCount_;
    if (missing > 0) {
        Finish();
        ReportOutcome(mainWindow_, OperationOutcome::LinkFault, ReadIncompleteText(missing),
                      MbOk | MbIconWarning);
        LastOperation.missingBytes = missing;
        return;
    }
    // The sum shown is the PC's own, of what arrived, once it agrees with the programmer's or the
    // data has settled the difference.
    reportedSum = ParseCheckSum(CopyReply(second).text + 29);
    uint16_t sum = Sum16(destination_ + range_.BufferStart, arrived_.size());
    if (settle_ && reportedSum != sum && !SettleSum(sum))
        return;
    Finish();
    char text[40];
    std::snprintf(text, sizeof text, "Read OK\nCheck Sum:%04X", static_cast<unsigned>(sum));
    ReportOutcome(mainWindow_, OperationOutcome::Succeeded, text + TakeSumsOtherwiseNote(),
                  MbOk | MbIconInformation);
    LastOperation.hasCheckSum = true;
    LastOperation.checkSum = sum;
}

bool StreamReader::SettleSum(uint16_t &sum) {
    const std::size_t count = arrived_.size();
    uint8_t *const destination = destination_;
    // Each reading with the sum the programmer reported for it.
    std::vector<std::pair<std::optional<uint16_t>, std::vector<uint8_t>>> seen;
    seen.emplace_back(reportedSum, std::vector<uint8_t>(destination + range_.BufferStart,
                                                        destination + range_.BufferStart + count));
    const OperationResult kept = LastOperation;
    std::string failure;
    while (static_cast<int>(seen.size()) < Quorvel11ReadsMax) {
        std::vector<uint8_t> scratch(ImageSize, 0xFF);
        StreamReader again(mainWindow_, highSpeed_, false, scratch.data());
        {
            ScopedHeldFinish hold(mainWindow_, true);
            again.Run();
            failure = hold.held.lastBox;
        }
        const bool arrived = LastOperation.outcome == OperationOutcome::Succeeded;
        LastOperation = kept;
        if (!arrived)
            break;
        failure.clear();
        std::vector<uint8_t> bytes(scratch.begin() + range_.BufferStart,
                                   scratch.begin() + range_.BufferStart + count);
        const uint16_t againSum = Sum16(bytes.data(), bytes.size());
        bool take = again.reportedSum == againSum;
        // Two reads that the programmer summed alike and whose data agree byte for byte: it sums
        // otherwise. (A read command garbled into another range is summed otherwise too, but
        // not twice alike.)
        for (const auto &before : seen)
            if (!take && again.reportedSum && before.first == again.reportedSum &&
                before.second == bytes) {
                take = true;
                ProgrammerSumsOtherwise = 1;
            }
        if (take) {
            std::copy(bytes.begin(), bytes.end(), destination + range_.BufferStart);
            sum = againSum;
            LastOperation.sumsSettled = true;
            return true;
        }
        seen.emplace_back(again.reportedSum, std::move(bytes));
    }
    char reported[8] = "----";
    if (reportedSum)
        std::snprintf(reported, sizeof reported, "%04X", static_cast<unsigned>(*reportedSum));
    char text[320];
    std::snprintf(text, sizeof text, UploadSumDifferenceMessage, reported,
                  static_cast<unsigned>(sum), static_cast<int>(seen.size()));
    // A read again that broke off says why in its own words.
    const std::string box = failure.empty() ? std::string(text) : failure;
    if (highSpeed_ && LinkPort())
        ConfigureLinkPort(*LinkPort());
    FinishOperation(mainWindow_);
    ReportOutcome(mainWindow_, OperationOutcome::LinkFault, box, MbOk | MbIconWarning);
    return false;
}

bool StreamReader::ReadLine(char *line, std::size_t size) {
    std::memset(line, 0, size);
    const Reply reply = LinkReadReplyWithin(mainWindow_, StreamSilenceLimit());
    if (!reply.Complete())
        return false;
    std::memcpy(line, reply.text.data(), std::min(size - 1, reply.text.size()));
    return true;
}

bool StreamReader::ReadTextRecords() {
    char line[112];
    for (;;) {
        if (!ReadLine(line, sizeof line))
            return false;
        uint32_t address = 0;
        int result = ParseHexRecord(line, address);
        if (result == 0) {
            // The programmer's error line in place of the records ends the read at once, rather
            // than after the silence that follows it.
            if (IsFailureLine(line)) {
                failureLine_ = line;
                return false;
            }
            continue;
        }
        if (Take(result >> 8, result & 0xFF, address, reinterpret_cast<uint8_t *>(line)))
            return true;
    }
}

bool StreamReader::ReadBinaryRecords() {
    uint8_t record[4 + 255 + 3];
    auto read = [](uint8_t &byte) {
        PortRead result = ReadByteWithin(byte, StreamSilenceLimit());
        if (result == PortRead::Error)
            LinkClearErrors();
        return result == PortRead::Byte;
    };
    for (;;) {
        uint8_t byte = 0;
        do {
            if (!read(byte))
                return false;
        } while (byte != ':');
        for (int i = 0; i < 4; ++i)
            if (!read(record[i]))
                return false;
        const unsigned count = record[0];
        for (unsigned i = 0; i < count + 3; ++i)
            if (!read(record[4 + i]))
                return false;
        if (record[4 + count + 1] != '\r' || record[4 + count + 2] != '\n')
            continue;
        uint8_t sum = 0;
        for (unsigned i = 0; i < 4 + count + 1; ++i)
            sum = static_cast<uint8_t>(sum + record[i]);
        if (sum != 0)
            continue;
        const uint32_t address = static_cast<uint32_t>(record[1]) << 8 | record[2];
        if (record[3] == RecordData && count > 0) {
            // Stored before the percentage here, as the bytes are at hand.
            Store(address, record + 4, count);
            ShowPercent(address);
        } else if (Take(record[3], count, address, record + 4)) {
            return true;
        }
    }
}

void StreamReader::Run() {
    BeginOperationResult();
    if (!StreamRangeFits(range_.DeviceStart, range_.DeviceEnd, range_.BufferStart)) {
        FinishOperation(mainWindow_);
        ReportOutcome(mainWindow_, OperationOutcome::Refused, Quorvel11RangeMessage,
                      MbOk | MbIconWarning);
        return;
    }
    if (highSpeed_)
        SetBinaryReceive();
    char command[48];
    std::snprintf(command, sizeof command, "%sRR %X,%X,0\r\n", highSpeed_ ? "RV\r\n" : "",
                  static_cast<unsigned>(range_.DeviceStart),
                  static_cast<unsigned>(range_.DeviceEnd));
    if (!LinkSendText(mainWindow_, command)) {
        Finish();
        ReportOutcome(mainWindow_, OperationOutcome::LinkFault, CommandNotSentMessage,
                      MbOk | MbIconWarning);
        return;
    }
    if (!(highSpeed_ ? ReadBinaryRecords() : ReadTextRecords()))
        Broken(failureLine_.empty() ? nullptr : failureLine_.c_str());
}
} // namespace

void NormalReadInto(WindowRef mainWindow, uint8_t *destination) {
    StreamReader(mainWindow, false, true, destination).Run();
}

void HighSpeedReadInto(WindowRef mainWindow, uint8_t *destination) {
    StreamReader(mainWindow, true, true, destination).Run();
}

void NormalReadWorker(WindowRef mainWindow) {
    NormalReadInto(mainWindow, ImageBuffer);
}

void HighSpeedReadWorker(WindowRef mainWindow) {
    HighSpeedReadInto(mainWindow, ImageBuffer);
}
