// Line reading, hexadecimal pairs and record data placing shared by the text formats.
#include "files/record_text.h"

#include <cstring>

#include "files/transfer_state.h"

namespace {
// Digit values, -1 for every other byte.
struct DigitTable {
    int8_t value[256];
    constexpr DigitTable() : value() {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i) {
            value['A' + i] = static_cast<int8_t>(10 + i);
            value['a' + i] = static_cast<int8_t>(10 + i);
        }
    }
};
constexpr DigitTable Digits;

inline int DigitOf(char c) {
    return Digits.value[static_cast<uint8_t>(c)];
}

// The byte two characters stand for, indexed by the first plus 256 times the second; -1 unless
// both are hexadecimal digits. One look-up a byte for the data fields, which make up nearly all of
// a file.
struct PairTable {
    int16_t value[65536];
    constexpr PairTable() : value() {
        for (int i = 0; i < 65536; ++i) {
            int high = Digits.value[i & 0xFF];
            int low = Digits.value[i >> 8];
            value[i] = static_cast<int16_t>(high < 0 || low < 0 ? -1 : high * 16 + low);
        }
    }
};
constexpr PairTable Pairs;

inline int PairOf(const char *text) {
    return Pairs.value[static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text[1]) << 8];
}
} // namespace

std::size_t ReadRecordLine(ByteSource &source, RecordLine &line) {
    std::size_t kept = 0;
    std::size_t read =
        source.ReadThrough('\n', reinterpret_cast<uint8_t *>(line.text), LineBufferSize, kept);
    if (line.dirty > kept)
        std::memset(line.text + kept, 0, line.dirty - kept);
    line.dirty = kept;
    line.length = kept;
    if (read > 0)
        ++line.number;
    return read;
}

std::size_t LineTextLength(const RecordLine &line) {
    std::size_t n = line.length;
    if (n > 0 && line.text[n - 1] == '\n')
        --n;
    if (n > 0 && line.text[n - 1] == '\r')
        --n;
    return n;
}

uint8_t HexPairDigitSum(const char *text, unsigned &digitSum) {
    int high = DigitOf(text[0]);
    int low = DigitOf(text[1]);
    unsigned value = 0;
    if (high >= 0) {
        value = static_cast<unsigned>(high);
        digitSum += static_cast<unsigned>(high);
    }
    if (low >= 0) {
        value = value * 16u + static_cast<unsigned>(low);
        digitSum += static_cast<unsigned>(low);
    }
    return static_cast<uint8_t>(value);
}

uint8_t HexPairValue(const char *text) {
    int pair = PairOf(text);
    if (pair >= 0)
        return static_cast<uint8_t>(pair);
    unsigned value = 0;
    int high = DigitOf(text[0]);
    if (high >= 0)
        value = static_cast<unsigned>(high);
    int low = DigitOf(text[1]);
    if (low >= 0)
        value = value * 16u + static_cast<unsigned>(low);
    return static_cast<uint8_t>(value);
}

uint8_t SumHexBytes(const char *text, unsigned count) {
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i)
        sum += HexPairValue(text + 2 * i);
    return static_cast<uint8_t>(sum);
}

unsigned SumHexDigits(const char *text, unsigned count) {
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i) {
        int d = DigitOf(text[i]);
        if (d > 0)
            sum += static_cast<unsigned>(d);
    }
    return sum;
}

bool DecodeHexDigitsOnly(const char *text, unsigned count, uint8_t *bytes, unsigned &sum) {
    unsigned total = 0;
    int others = 0;
    for (unsigned i = 0; i < count; ++i) {
        int value = PairOf(text + 2 * i);
        others |= value;
        bytes[i] = static_cast<uint8_t>(value);
        total += static_cast<unsigned>(value);
    }
    if (others < 0)
        return false;
    sum += total;
    return true;
}

uint8_t DecodeHexBytes(const char *text, unsigned count, uint8_t *bytes) {
    // Records are nearly always all digits; only a record with some other character is read
    // again pair by pair, the way HexPairValue passes it over.
    unsigned sum = 0;
    if (DecodeHexDigitsOnly(text, count, bytes, sum))
        return static_cast<uint8_t>(sum);
    for (unsigned i = 0; i < count; ++i) {
        bytes[i] = HexPairValue(text + 2 * i);
        sum += bytes[i];
    }
    return static_cast<uint8_t>(sum);
}

void DecodeHexDigitSum(const char *text, unsigned count, uint8_t *bytes, unsigned &digitSum) {
    unsigned byteSum = 0;
    if (DecodeHexDigitsOnly(text, count, bytes, byteSum)) {
        for (unsigned i = 0; i < count; ++i)
            digitSum += static_cast<unsigned>((bytes[i] >> 4) + (bytes[i] & 0xF));
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = HexPairDigitSum(text + 2 * i, digitSum);
}

void StoreInImage(uint64_t target, uint64_t fileAddress, const uint8_t *bytes, unsigned count) {
    if (count == 0)
        return;
    // Bytes past the image's end are dropped.
    uint64_t n = target > ImageLastAddress ? 0 : ImageLastAddress - target + 1;
    if (n > count)
        n = count;
    NoteLeftOut(fileAddress + n, count - n);
    if (n == 0)
        return;
    BufferCursor = static_cast<uint32_t>(target);
    PrepareImageStore(BufferCursor, BufferCursor + static_cast<uint32_t>(n) - 1);
    std::memcpy(ImageBuffer + BufferCursor, bytes, n);
    NoteStored(BufferCursor, BufferCursor + static_cast<uint32_t>(n) - 1);
    BufferCursor += static_cast<uint32_t>(n);
}

void StoreRecordBytes(uint32_t address, const uint8_t *bytes, unsigned count) {
    // In 64 bits: a record near the top of the 32-bit file addresses, or a buffer start near it,
    // must not wrap round to the low image addresses.
    uint64_t first = address;
    uint64_t end = first + count;
    NoteFileData(first, count);
    if (end <= FileOffset) {
        NoteBelowOffset(first, count);
        return;
    }
    unsigned skipped = first < FileOffset ? static_cast<unsigned>(FileOffset - first) : 0;
    NoteBelowOffset(first, skipped);
    uint64_t target = uint64_t{LoadBufferStart} + (first + skipped - FileOffset);
    StoreInImage(target, first + skipped, bytes + skipped, count - skipped);
}

// Every byte's two digits, for the writers' data fields.
extern const char HexPairs[256][2];
const char HexPairs[256][2] = {
#define QV_ROW(h)                                                                                  \
    {h, '0'}, {h, '1'}, {h, '2'}, {h, '3'}, {h, '4'}, {h, '5'}, {h, '6'}, {h, '7'}, {h, '8'},      \
        {h, '9'}, {h, 'A'}, {h, 'B'}, {h, 'C'}, {h, 'D'}, {h, 'E'}, {                              \
        h, 'F'                                                                                     \
    }
    QV_ROW('0'), QV_ROW('1'), QV_ROW('2'), QV_ROW('3'), QV_ROW('4'), QV_ROW('5'),
    QV_ROW('6'), QV_ROW('7'), QV_ROW('8'), QV_ROW('9'), QV_ROW('A'), QV_ROW('B'),
    QV_ROW('C'), QV_ROW('D'), QV_ROW('E'), QV_ROW('F')
#undef QV_ROW
};
