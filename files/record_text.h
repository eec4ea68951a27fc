// What the three text formats share beneath their readers and writers: the line reader with its
// 1024-byte line buffer, hexadecimal pairs in and out, and the placing of a record's data bytes
// through the FileOffset and LoadBufferStart mapping.
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/byte_stream.h"

inline constexpr std::size_t LineBufferSize = 1024;

// One line of a text data file as the readers see it. The CR and LF stay in `text`, which is not
// NUL-terminated; parsers go by position. Everything after the line's bytes reads as NUL, so a
// record cut short never shows a parser the remains of an earlier, longer line.
struct RecordLine {
    char text[LineBufferSize] = {};
    std::size_t length = 0;   // bytes of this line kept in `text`
    std::size_t dirty = 0;    // bytes of `text` that may not be NUL
    unsigned long number = 0; // 1 for the first line of the file
};

// Reads the next line, up to and including its LF, into `line`; returns the bytes read from the
// file (0 at its end). A last line without LF ends at the end of the file. A line longer than
// the buffer keeps its first LineBufferSize bytes and the rest, up to its LF, is read and dropped,
// so the next line starts in step.
std::size_t ReadRecordLine(ByteSource &source, RecordLine &line);
// Length of the line's text without its LF and a CR before it.
std::size_t LineTextLength(const RecordLine &line);

// Two characters read as one byte the way HexToByte reads them: non-digits are passed over.
uint8_t HexPairValue(const char *text);
// HexPairValue that also adds the values of the two digits to `digitSum`.
uint8_t HexPairDigitSum(const char *text, unsigned &digitSum);
// The 8-bit sum of `count` bytes given as hexadecimal pairs.
uint8_t SumHexBytes(const char *text, unsigned count);
// Sum of the values (0 to 15) of `count` hexadecimal digits; other characters count 0.
unsigned SumHexDigits(const char *text, unsigned count);
// Converts `count` pairs into `bytes` and adds their values to `sum` when every character is a
// hexadecimal digit; false otherwise, with `sum` untouched and `bytes` not to be used.
bool DecodeHexDigitsOnly(const char *text, unsigned count, uint8_t *bytes, unsigned &sum);
// Converts `count` pairs into `bytes` and returns their 8-bit sum.
uint8_t DecodeHexBytes(const char *text, unsigned count, uint8_t *bytes);
// Converts `count` pairs into `bytes` as HexPairDigitSum does, adding their digits to `digitSum`.
void DecodeHexDigitSum(const char *text, unsigned count, uint8_t *bytes, unsigned &digitSum);

// Stores `count` bytes, the first of file address `fileAddress`, from image address `target` on
// and leaves BufferCursor after the last one stored; bytes whose target lies beyond the image are
// dropped and counted as left out.
void StoreInImage(uint64_t target, uint64_t fileAddress, const uint8_t *bytes, unsigned count);
// Stores the `count` data bytes of a record whose file address is `address` through the mapping:
// file address A lands at LoadBufferStart + A - FileOffset; bytes below FileOffset or beyond the
// image are not stored and are counted as left out.
void StoreRecordBytes(uint32_t address, const uint8_t *bytes, unsigned count);

// Appends one byte as two upper-case hexadecimal digits; returns the end.
inline char *PutHexByte(char *out, uint8_t value) {
    extern const char HexPairs[256][2];
    out[0] = HexPairs[value][0];
    out[1] = HexPairs[value][1];
    return out + 2;
}
// Appends the `count` bytes from `bytes` on as hexadecimal pairs and adds their values to `sum`;
// returns the end.
inline char *PutHexBytes(char *out, const uint8_t *bytes, unsigned count, unsigned &sum) {
    unsigned total = 0;
    for (unsigned i = 0; i < count; ++i) {
        total += bytes[i];
        out = PutHexByte(out, bytes[i]);
    }
    sum += total;
    return out;
}
// Appends `value` as `digits` upper-case hexadecimal digits at `out`; returns the end.
inline char *PutHex(char *out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out[digits - 1 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
    return out + digits;
}
