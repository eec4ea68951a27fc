// The records of a Quorvel-11 write, program or compare stream, in order: 32-byte data records of
// the image bytes for the device range, the segment record once when the range reaches 0x10000
// (cutting the record being filled short), and the end record. Pure: it only reads the image.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Whether a Quorvel-11 stream can carry the range: device addresses up to 0x1FFFF (one segment
// record, 16-bit record addresses), start not after end, and the image bytes inside the image.
bool StreamRangeFits(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart);

struct StreamPiece {
    std::string bytes;
    // The percentage to show after sending it, or -1 for none (only full records carry one).
    int percent = -1;
    // The range's bytes sent once this piece is: the data records' bytes so far.
    uint64_t done = 0;
};

class RecordStream {
public:
    // The image byte for device address X is image[bufferStart + X - deviceStart]. `binary`
    // chooses the High Speed form; text records end the stream with the end record without CR LF.
    RecordStream(const uint8_t *image, uint32_t bufferStart, uint32_t deviceStart,
                 uint32_t deviceEnd, bool binary);
    // The next piece to send; false once the end record has been given.
    bool Next(StreamPiece &piece);

    // The end record now, in place of the rest of the range: the programmer closes the command
    // as at the range's end and answers it. Next gives nothing after it. Only before Ending.
    void End(StreamPiece &piece);
    // Whether the end record is the next piece or has been given.
    bool Ending() const { return endDue_ || done_; }

private:
    void Flush(StreamPiece &piece);

    const uint8_t *image_;
    uint32_t bufferStart_, deviceStart_, deviceEnd_;
    bool binary_;
    uint32_t x_;
    bool segmentSent_ = false;
    bool segmentDue_ = false;
    bool endDue_ = false;
    bool done_ = false;
    uint8_t data_[32] = {}; // RecordDataMax
    uint8_t count_ = 0;
    uint16_t address_ = 0;
    uint64_t sent_ = 0; // data bytes in the records given so far
};

// The check sum of a Quorvel-11 closing line, read through ParseCheckSum: the four digits after
// "SUM:" (one blank after the colon allowed, as in "CHECKSUM: 1A2B"), or else the four after
// "OK" and two blanks ("RW OK  1A2B"). Nothing when the line carries neither.
std::optional<uint16_t> StreamLineSum(const char *line);
