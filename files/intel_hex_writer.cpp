// Intel HEX writer: 32-byte data records in the 16-bit segmented form, an extended segment record
// on entering each 64 KiB block above the first, the end record and one 0x1A byte.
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
} // namespace

int WriteIntelHex(WindowRef, ByteSink &sink) {
    BufferCursor = SaveBufferStart;
    uint32_t fileAddress = SaveBufferStart + FileOffset;
    bool segmentWritten = false;
    char text[16 + 2 * 32];
    for (;;) {
        if (BufferCursor > SaveBufferEnd || fileAddress > 0xFFFFF) {
            sink.Write(":00000001FF\r\n\x1A", 14);
            break;
        }
        uint32_t a16 = fileAddress & 0xFFFF;
        uint32_t segment = (fileAddress >> 4) & 0xF000;
        char *out = text;
        if (segment != 0 && !segmentWritten) {
            *out++ = ':';
            out = PutHex(out, 0x02, 2);
            out = PutHex(out, a16, 4);
            out = PutHex(out, 0x02, 2);
            out = PutHex(out, segment, 4);
            out = EndRecord(out, 0x02 + (a16 >> 8) + (a16 & 0xFF) + 0x02 + (segment >> 8) +
                                     (segment & 0xFF));
            sink.Write(text, static_cast<std::size_t>(out - text));
            segmentWritten = true;
            continue;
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
