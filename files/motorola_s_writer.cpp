// Motorola S writer: S2 records of up to 32 data bytes for every address, then "S804000000FB"
// and one 0x1A byte.
#include "files/file_formats.h"
#include "files/record_text.h"

int WriteMotorolaS(WindowRef, ByteSink &sink) {
    BufferCursor = SaveBufferStart;
    uint32_t fileAddress = SaveBufferStart + FileOffset;
    char text[16 + 2 * 32];
    for (;;) {
        if (BufferCursor > SaveBufferEnd || fileAddress > 0xFFFFFF) {
            sink.Write("S804000000FB\r\n\x1A", 15);
            break;
        }
        uint32_t n = 32;
        uint32_t left = SaveBufferEnd - BufferCursor + 1;
        if (n > left)
            n = left;
        // The address field has 24 bits: the range is cut at 0xFFFFFF, and a record starting
        // just below it must not carry bytes past it either.
        if (n > 0x1000000 - fileAddress)
            n = 0x1000000 - fileAddress;
        char *out = text;
        *out++ = 'S';
        *out++ = '2';
        out = PutHex(out, n + 4, 2);
        out = PutHex(out, fileAddress, 6);
        unsigned sum =
            (n + 4) + (fileAddress >> 16) + ((fileAddress >> 8) & 0xFF) + (fileAddress & 0xFF);
        out = PutHexBytes(out, ImageBuffer + BufferCursor, n, sum);
        BufferCursor += n;
        out = PutHex(out, ~sum & 0xFF, 2);
        *out++ = '\r';
        *out++ = '\n';
        fileAddress += n;
        sink.Write(text, static_cast<std::size_t>(out - text));
    }
    return sink.Flush() ? 1 : 0;
}
