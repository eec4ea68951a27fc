// The transfer settings that loads and saves share for the whole run, the image cursor the
// readers store through and the writers fetch through, and what a load reports at its end.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/image_buffer.h"

// The format values: the ids of the rows of FileFormats (files/file_formats.h), 1, 2, ... in
// the order of the load and save dialogs' buttons.
enum : int { FormatIntelHex = 1, FormatMotorolaS = 2, FormatTektronix = 3, FormatBinary = 4 };

// The format of the next load or save.
extern int FileFormat;
// "OffSet Address": file address of image address LoadBufferStart on load, added to every image
// address on save.
extern uint32_t FileOffset;
// Image address at which file address FileOffset lands on load.
extern uint32_t LoadBufferStart;
// Inclusive image range written on save.
extern uint32_t SaveBufferStart;
extern uint32_t SaveBufferEnd;
// A save range must lie in the image with its start not above its end (field values as
// ParseHexField returns them).
bool SaveRangeValid(int32_t start, int32_t end);
// Image address of the next byte a reader stores or a writer fetches.
extern uint32_t BufferCursor;
// Set by a record parser to end a load early; cleared when a reader starts.
extern uint8_t StopReading;

// Lowest and highest image address stored since ResetStoredExtent; StoredAny 0 while none.
extern uint32_t StoredLow;
extern uint32_t StoredHigh;
extern int StoredAny;

// The lowest and highest of a set of file addresses; `any` 0 while the set is empty. File
// addresses are 64-bit so that a record running past the top of the 32-bit addresses still has
// an honest last address.
struct FileAddressSpan {
    int any = 0;
    uint64_t low = 0;
    uint64_t high = 0;
    void Note(uint64_t first, uint64_t last) {
        if (!any || first < low)
            low = first;
        if (!any || last > high)
            high = last;
        any = 1;
    }
};
// Since ResetStoredExtent: the file addresses of every data byte a reader met, and the bytes it
// could not place in the image beyond its end, so that a load never leaves part of a file out
// without saying so. Bytes below the offset are what the offset is for and are ignored quietly;
// they are counted apart, so that a load of which nothing at all landed still says so. A file
// address is the record's address for Intel HEX and Motorola S, the address field for Tektronix hex
// and the position in the file for binary.
extern FileAddressSpan FileDataSpan;
extern FileAddressSpan LeftOutSpan;
extern uint64_t LeftOutBytes;
extern FileAddressSpan BelowOffsetSpan;
extern uint64_t BelowOffsetBytes;
// Notes `count` bytes from file address `first` on as met by a load and as left out of it.
inline void NoteFileData(uint64_t first, uint64_t count) {
    if (count > 0)
        FileDataSpan.Note(first, first + count - 1);
}
inline void NoteLeftOut(uint64_t first, uint64_t count) {
    if (count == 0)
        return;
    LeftOutSpan.Note(first, first + count - 1);
    LeftOutBytes += count;
}
inline void NoteBelowOffset(uint64_t first, uint64_t count) {
    if (count == 0)
        return;
    BelowOffsetSpan.Note(first, first + count - 1);
    BelowOffsetBytes += count;
}
// Clears the stored extent and the file data and left-out counts.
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
};
// Marks the report as ended early at `line` for `problem`.
void ReportProblem(LoadReport &report, unsigned long line, const std::string &problem);
