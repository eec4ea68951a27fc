// The transfer settings that loads and saves share for the whole run, the image cursor the
// readers store through and the writers fetch through, and what a load reports at its end.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/image_buffer.h"

enum : int { FormatIntelHex = 1, FormatMotorolaS = 2, FormatTektronix = 3, FormatBinary = 4 };

// 1 Intel HEX, 2 Motorola S, 3 Tektronix hex, 4 Binary.
extern int FileFormat;
// "OffSet Address": file address of image address LoadBufferStart on load, added to every image
// address on save.
extern uint32_t FileOffset;
// Image address at which file address FileOffset lands on load.
extern uint32_t LoadBufferStart;
// Inclusive image range written on save.
extern uint32_t SaveBufferStart;
extern uint32_t SaveBufferEnd;
// Image address of the next byte a reader stores or a writer fetches.
extern uint32_t BufferCursor;
// Set by a record parser to end a load early; cleared when a reader starts.
extern uint8_t StopReading;

// Lowest and highest image address stored since ResetStoredExtent; StoredAny 0 while none.
extern uint32_t StoredLow;
extern uint32_t StoredHigh;
extern int StoredAny;
void ResetStoredExtent();

// Widens the stored extent by first..last.
inline void NoteStored(uint32_t first, uint32_t last) {
    if (!StoredAny || first < StoredLow)
        StoredLow = first;
    if (!StoredAny || last > StoredHigh)
        StoredHigh = last;
    StoredAny = 1;
}
// Stores one byte at BufferCursor and advances it; the caller has kept the cursor in the image.
inline void StoreAtCursor(uint8_t value) {
    NoteStored(BufferCursor, BufferCursor);
    ImageBuffer[BufferCursor++] = value;
}
// Fetches the byte at BufferCursor and advances it.
inline uint8_t FetchAtCursor() {
    return ImageBuffer[BufferCursor++];
}

// How a load ended. The program shows only the format's own messages; the command-line tool
// also tells the user why a load stopped short.
struct LoadReport {
    int complete = 1;       // 0 when a fault, an answer or a read error ended the load early
    unsigned long line = 0; // line (text formats) of the fault
    std::string problem;    // what the fault was, in plain words
    // Intel HEX: an extended linear address record with a non-zero value was passed over, so
    // data meant above the first 64 KiB may have landed lower.
    int ignoredLinearAddress = 0;
};
// Marks the report as ended early at `line` for `problem`.
void ReportProblem(LoadReport &report, unsigned long line, const std::string &problem);
