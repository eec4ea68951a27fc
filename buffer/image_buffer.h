// The 8 MiB image of the chip's data, the flag that marks the programmer's copy as stale, the
// range fill, and the reader of every dialog's address and data fields.
#pragma once
#include <atomic>
#include <cstdint>

#include "buffer/buffer_state.h"

// Base of the image; set once at start-up and never moved while the program runs.
inline uint8_t *&ImageBuffer = Buffer.ImageBuffer;
// 1 while the programmer's buffer may not match the image. Starts at 1.
inline std::atomic<int> &ImageChanged = Buffer.ImageChanged;

// Sets every address between `first` and `last` (either order, both included) to `value`, and
// ImageChanged. Callers keep both addresses inside the image. Always succeeds.
int FillImage(uint32_t first, uint32_t last, uint8_t value);

// A tool that loads one file and saves one range, such as qvprog, need not erase all 8 MiB
// before it starts: DeferImageErase leaves every block of the image to be erased when it is first
// stored into or read, so that the image still reads exactly as one erased to FF and then loaded.
// Code that stores into the image or reads it calls the two Prepare functions first; in the
// program nothing is deferred and they do nothing.
inline bool &ImageErasePending = Buffer.ImageErasePending;
// One flag a block (ImageEraseBlock bytes), true while the block waits for its erase.
inline bool (&ImageBlockPending)[ImageSize / ImageEraseBlock] = Buffer.ImageBlockPending;
// Counts every byte of the image as erased without writing it yet.
void DeferImageErase();
void EraseDeferredBlocks(uint32_t first, uint32_t last, bool keepRange);
// The caller is about to overwrite every address from `first` to `last` (first <= last): the other
// addresses of their blocks are erased if still pending.
inline void PrepareImageStore(uint32_t first, uint32_t last) {
    // A range shorter than a block (every record's) lies in the blocks of its two ends.
    if (ImageErasePending &&
        (last - first >= ImageEraseBlock || ImageBlockPending[first / ImageEraseBlock] ||
         ImageBlockPending[last / ImageEraseBlock]))
        EraseDeferredBlocks(first, last, true);
}
// The caller is about to read the addresses `first` to `last` (first <= last).
inline void PrepareImageRead(uint32_t first, uint32_t last) {
    if (ImageErasePending)
        EraseDeferredBlocks(first, last, false);
}

// Keeps only the hexadecimal digits of the `length` characters of `text`, moves them to its front
// with a NUL after them, and returns them read as one 32-bit number (wrapping, so only the last
// eight digits count) taken as signed.
int32_t ParseHexField(char *text, int length);

// The common check of an address field after ParseHexField: at least one digit was kept and the
// value lies inside the image.
bool IsImageAddressField(const char *parsedText, int32_t value);
