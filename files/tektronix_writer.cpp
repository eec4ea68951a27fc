// Tektronix hex writer: records of up to 16 bytes with the image address modulo 0x10000, no
// termination record and no end-of-file byte. FileOffset plays no part.
#include "files/file_formats.h"
#include "files/record_text.h"

int WriteTektronix(WindowRef, ByteSink &sink) {
    BufferCursor = SaveBufferStart;
    char text[16 + 2 * 16];
    for (;;) {
        uint32_t a = BufferCursor;
        bool last = a + 16 > SaveBufferEnd;
        uint32_t n = last ? SaveBufferEnd - a + 1 : 16;
        uint32_t address = a & 0xFFFF;
        char *out = text;
        *out++ = '/';
        out = PutHex(out, address, 4);
        out = PutHex(out, n, 2);
        unsigned headerSum = SumHexDigits(text + 1, 6);
        out = PutHex(out, headerSum & 0xFF, 2);
        unsigned dataSum = 0;
        const uint8_t *data = ImageBuffer + BufferCursor;
        for (uint32_t i = 0; i < n; ++i) {
            dataSum += (data[i] >> 4) + (data[i] & 0xF);
            out = PutHexByte(out, data[i]);
        }
        BufferCursor += n;
        out = PutHex(out, dataSum & 0xFF, 2);
        *out++ = '\r';
        *out++ = '\n';
        sink.Write(text, static_cast<std::size_t>(out - text));
        if (last)
            break;
    }
    return sink.Flush() ? 1 : 0;
}
