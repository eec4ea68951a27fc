// The transfer settings that loads and saves share for the whole run, the image cursor the
// readers store through and the writers fetch through, and what a load reports at its end.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/image_buffer.h"
#include "files/files_state.h"

// The format values: the ids of the rows of FileFormats (files/file_formats.h), 1, 2, ... in
// the order of the load and save dialogs' buttons.
enum : int { FormatIntelHex = 1, FormatMotorolaS = 2, FormatTektronix = 3, FormatBinary = 4 };

// A save range must lie in the image with its start not above its end (field values as
// ParseHexField returns them).
bool SaveRangeValid(int32_t start, int32_t end);

// The fields by the names the rest of the program knows them by.
inline int &FileFormat = Files.FileFormat;
inline uint32_t &FileOffset = Files.FileOffset;
inline uint32_t &LoadBufferStart = Files.LoadBufferStart;
inline uint32_t &SaveBufferStart = Files.SaveBufferStart;
inline uint32_t &SaveBufferEnd = Files.SaveBufferEnd;
inline uint32_t &BufferCursor = Files.BufferCursor;
inline uint8_t &StopReading = Files.StopReading;
inline uint32_t &StoredLow = Files.StoredLow;
inline uint32_t &StoredHigh = Files.StoredHigh;
inline int &StoredAny = Files.StoredAny;
inline FileAddressSpan &FileDataSpan = Files.FileDataSpan;
inline FileAddressSpan &LeftOutSpan = Files.LeftOutSpan;
inline uint64_t &LeftOutBytes = Files.LeftOutBytes;
inline FileAddressSpan &BelowOffsetSpan = Files.BelowOffsetSpan;
inline uint64_t &BelowOffsetBytes = Files.BelowOffsetBytes;

// Since ResetStoredExtent: the file addresses of every data byte a reader met, and the bytes it
// could not place in the image beyond its end, so that a load never leaves part of a file out
// without saying so. Bytes below the offset are what the offset is for and are ignored quietly;
// they are counted apart, so that a load of which nothing at all landed still says so. A file
// address is the record's address for Intel HEX and Motorola S, the address field for Tektronix hex
// and the position in the file for binary.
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
