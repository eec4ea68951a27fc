// Intel HEX writer: 32-byte data records in the 16-bit segmented form, an extended segment record
// on entering each 64 KiB block above the first, the end record and one 0x1A byte. A range whose
// file addresses pass the segmented form's megabyte is written with extended linear address
// records instead, the form the toolchains use for such files.
#include "files/file_formats.h"
#include "files/record_text.h"

namespace {
// Appends the checksum (two's complement of the byte sum) and CR LF.
char *EndRecord(char *out, unsigned sum) {
    out = PutHex(out, (0x100 - (sum & 0xFF)) & 0xFF, 2);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// An extended address record of `type` (02 segment, 04 linear) carrying `value`. Its address
// field is 0000: readers ignore it, and some refuse a record where it is not 0.
char *AddressRecord(char *out, unsigned type, uint32_t value) {
    *out++ = ':';
    out = PutHex(out, 0x02, 2);
    out = PutHex(out, 0x0000, 4);
    out = PutHex(out, type, 2);
    out = PutHex(out, value, 4);
    return EndRecord(out, 0x02 + type + (value >> 8) + (value & 0xFF));
}
} // namespace

int WriteIntelHex(WindowRef, ByteSink &sink) {
    BufferCursor = SaveBufferStart;
    // In 64 bits, so that the end of the file addresses is seen rather than wrapped over.
    uint64_t fileAddress = uint64_t{SaveBufferStart} + FileOffset;
    const uint64_t lastFileAddress = uint64_t{SaveBufferEnd} + FileOffset;
    const bool linear = lastFileAddress > 0xFFFFF;
    const uint64_t reach = linear ? 0xFFFFFFFF : 0xFFFFF;
    bool segmentWritten = false;
    uint32_t linearWritten = 0; // a file starts with linear address 0
    char text[16 + 2 * 32];
    for (;;) {
        if (BufferCursor > SaveBufferEnd || fileAddress > reach) {
            sink.Write(":00000001FF\r\n\x1A", 14);
            break;
        }
        uint32_t a16 = static_cast<uint32_t>(fileAddress & 0xFFFF);
        char *out = text;
        if (linear) {
            uint32_t upper = static_cast<uint32_t>(fileAddress >> 16);
            if (upper != linearWritten) {
                out = AddressRecord(out, 0x04, upper);
                sink.Write(text, static_cast<std::size_t>(out - text));
                linearWritten = upper;
                continue;
            }
        } else {
            uint32_t segment = static_cast<uint32_t>(fileAddress >> 4) & 0xF000;
            if (segment != 0 && !segmentWritten) {
                out = AddressRecord(out, 0x02, segment);
                sink.Write(text, static_cast<std::size_t>(out - text));
                segmentWritten = true;
                continue;
            }
        }
        uint32_t n = 32;
        if (a16 + 32 > 0xFFFF) {
            n = 0x10000 - a16;
            segmentWritten = false;
        } else if (a16 == 0xFFDF) {
            segmentWritten = false;
        }
        uint32_t left = SaveBufferEnd - BufferCursor + 1;
        if (n > left)
            n = left;
        *out++ = ':';
        out = PutHex(out, n, 2);
        out = PutHex(out, a16, 4);
        out = PutHex(out, 0x00, 2);
        unsigned sum = n + (a16 >> 8) + (a16 & 0xFF);
        out = PutHexBytes(out, ImageBuffer + BufferCursor, n, sum);
        BufferCursor += n;
        out = EndRecord(out, sum);
        fileAddress += n;
        sink.Write(text, static_cast<std::size_t>(out - text));
    }
    return sink.Flush() ? 1 : 0;
}
