// The files subsystem's process-wide state in one struct: the transfer settings that loads and
// saves share, what the last load found, and the current data file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/state_atomic.h"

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
// The files' process-wide state, every field as at start-up; `Files = {}` puts it back so. The
// transfer settings of the whole run and what a load found are declared by their names in
// transfer_state.h, the current file in file_state.h.
struct FilesState {
    // 1 Intel HEX, 2 Motorola S, 3 Tektronix hex, 4 Binary.
    int FileFormat = 0;
    // "OffSet Address": file address of image address LoadBufferStart on load, added to every
    // image address on save.
    uint32_t FileOffset = 0;
    // Image address at which file address FileOffset lands on load.
    uint32_t LoadBufferStart = 0;
    // Inclusive image range written on save.
    uint32_t SaveBufferStart = 0;
    uint32_t SaveBufferEnd = 0;
    // Image address of the next byte a reader stores or a writer fetches.
    uint32_t BufferCursor = 0;
    // Set by a record parser to end a load early; cleared when a reader starts.
    uint8_t StopReading = 0;
    // Lowest and highest image address stored since ResetStoredExtent; StoredAny 0 while none.
    uint32_t StoredLow = 0;
    uint32_t StoredHigh = 0;
    int StoredAny = 0;
    // Since ResetStoredExtent: the spans and counts below (FileDataSpan ... BelowOffsetBytes).
    FileAddressSpan FileDataSpan;
    FileAddressSpan LeftOutSpan;
    uint64_t LeftOutBytes = 0;
    FileAddressSpan BelowOffsetSpan;
    uint64_t BelowOffsetBytes = 0;
    // The folder the file dialogs start in; stored as `folder_name` (at most 259 characters).
    std::string WorkFolder;
    // Full path (UTF-8) and displayed name (code page 932) of the data file last opened or saved;
    // empty when none.
    std::string CurrentFilePath;
    std::string CurrentFileTitle;
    // Asks New and Open to offer saving first; a file worker sets it too, so it is atomic.
    StateAtomic<int> UnsavedChanges{0};
};
extern FilesState Files;
