// Building a Quorvel-11 write stream record by record.
#include "operations/quorvel11/record_stream.h"

#include <cstring>

#include "operations/frame/reply_fields.h"
#include "operations/quorvel11/hex_record.h"
#include "operations/frame/transfer_layout.h"
#include "operations/frame/transfer_progress.h"

// Turns a device range of the image into the ordered pieces of a stream, and picks the check sum
// out of the closing line. The range test comes first, because the record arithmetic relies on
// start not being after end. Each call to Next then gives one piece, with flags holding over a
// segment or end record that is due. Callers pass the same piece each time, since segment and end
// records leave its done count as it was.
bool StreamRangeFits(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart) {
    return deviceStart <= deviceEnd && deviceEnd <= 0x1FFFF &&
           SpanFitsImage(bufferStart, deviceEnd - deviceStart + 1);
}

RecordStream::RecordStream(const uint8_t *image, uint32_t bufferStart, uint32_t deviceStart,
                           uint32_t deviceEnd, bool binary)
    : image_(image), bufferStart_(bufferStart), deviceStart_(deviceStart), deviceEnd_(deviceEnd),
      binary_(binary), x_(deviceStart) {}

void RecordStream::Flush(StreamPiece &piece) {
    piece.bytes.clear();
    piece.percent = -1;
    if (binary_)
        AppendBinaryRecord(piece.bytes, count_, address_, RecordData, data_);
    else
        FormatHexRecord(piece.bytes, count_, address_, RecordData, data_);
    sent_ += count_;
    piece.done = sent_;
    count_ = 0;
}

void RecordStream::End(StreamPiece &piece) {
    // A segment record still due would otherwise go out in place of the end record.
    segmentDue_ = false;
    endDue_ = true;
    Next(piece);
}

bool RecordStream::Next(StreamPiece &piece) {
    piece.percent = -1;
    if (done_)
        return false;
    if (segmentDue_) {
        segmentDue_ = false;
        const uint8_t segment[2] = {0x10, 0x00};
        piece.bytes.clear();
        if (binary_)
            AppendBinaryRecord(piece.bytes, 2, 0, RecordSegment, segment);
        else
            piece.bytes = SegmentRecordText;
        return true;
    }
    if (endDue_) {
        endDue_ = false;
        done_ = true;
        piece.bytes.clear();
        if (binary_)
            AppendBinaryRecord(piece.bytes, 0, 0, RecordEnd, nullptr);
        else
            piece.bytes = EndRecordText;
        return true;
    }
    for (;;) {
        const uint32_t x = x_;
        // A range from 0xFFF0 to 0x1000F gives 16 bytes at FFF0, the segment record, then 16 bytes
        // at 0000.
        if (x >= 0x10000 && !segmentSent_) {
            segmentSent_ = true;
            segmentDue_ = true;
            if (count_ > 0) {
                Flush(piece);
                return true;
            }
            return Next(piece);
        }
        if (count_ == 0)
            address_ = static_cast<uint16_t>(x & 0xFFFF);
        data_[count_++] = image_[bufferStart_ + (x - deviceStart_)];
        ++x_;
        // Tested before the full-record case, so a last record of 32 bytes also makes the end
        // record due.
        if (x == deviceEnd_) {
            Flush(piece);
            endDue_ = true;
            return true;
        }
        if (count_ == RecordDataMax) {
            Flush(piece);
            // The last byte never gets here, so the divisor is above zero and the share at most
            // the whole.
            piece.percent = PercentOf(x + 1 - deviceStart_, deviceEnd_ - deviceStart_);
            return true;
        }
    }
}

std::optional<uint16_t> StreamLineSum(const char *line) {
    const ReplyLine copy = CopyReply(line);
    const char *sum = std::strstr(copy.text, "SUM:");
    if (sum) {
        sum += 4;
        if (*sum == ' ')
            ++sum;
        return ParseCheckSum(sum);
    }
    // In "RW OK  1A2B" the match starts at index 3 and the digits at 7.
    if (ReplyHasAt(copy, 3, "OK  "))
        return ParseCheckSum(copy.text + 7);
    return std::nullopt;
}
