// The load and save core under both the program's flow and the command-line tool: opening a file
// for a load with its checks and messages, the guess of its format, the whole load, the range
// check of a save, and the save that writes beside the old file and replaces it only at the end.
#pragma once
#include <cstdint>
#include <string>

#include "platform/data_file.h"
#include "files/transfer_state.h"
#include "platform/ui.h"

// Whether the file addresses of a save of image start..end with `offset` fit the format.
enum class SaveReach {
    Fits,
    // Past the highest file address the format's writer produces: the writer would stop there
    // and the file would hold only part of the range.
    Cut,
    // Tektronix hex: the 16-bit address field would repeat within the range; every byte is
    // written, but a load puts the repeats over the first ones.
    RepeatsAddresses,
};
struct SaveReachCheck {
    SaveReach reach = SaveReach::Fits;
    std::string problem; // in plain words, empty when the range fits
};
SaveReachCheck CheckSaveReach(int format, uint32_t start, uint32_t end, uint32_t offset);

// The largest data file a load reads: the most long-winded format, one data byte to a record,
// fills the 8 MiB image with about 150 MiB; a larger file is refused before its first byte is
// read, so that a huge or sparse file costs no time.
inline constexpr uint32_t DataFileSizeLimit = 256u << 20;

// Opens `path` for a load: "Can't Read A Fill." when it cannot be opened (or is no regular file),
// nothing when its size is unknown, "Fill%sIs 0Byte." (with `shownPath`) when it is empty,
// MsgFileTooLarge when it is larger than DataFileSizeLimit; each returns 0 with the file closed
// (`size` is set once it is known). Otherwise returns 1 with the file open at its start, its size
// and the format its first bytes suggest (GuessFileStart); `head`, when given, gets those first
// bytes.
int OpenLoadFile(WindowRef owner, const std::string &path, const std::string &shownPath,
                 DataFileHandle &file, uint32_t &size, int &guessedFormat,
                 std::string *head = nullptr);
// Runs the reader of `format` over the open file, then closes it; the reader's result.
int ReadOpenFile(WindowRef owner, DataFileHandle file, int format, LoadReport &report);
// A whole load: OpenLoadFile, then the reader of `format` (0: the guessed one). Returns 1 when
// the file was read to its proper end.
int LoadDataFile(WindowRef owner, const std::string &path, int format, LoadReport &report);

// Whether a load leaves the image other than the file alone gives back, so that New and Open
// should offer to save it: the load ended early (part of the file is in the image), or it moved
// the file's bytes to other addresses (a buffer start other than the offset for Intel HEX and
// Motorola S, a buffer start other than 0 for Tektronix hex and binary).
bool LoadLeavesUnsavedChanges(int format, const LoadReport &report, uint32_t offset,
                              uint32_t bufferStart);

// A save in progress: the new file is written beside the old one under a temporary name of
// CreateFileBeside.
struct PendingSave {
    DataFileHandle file = nullptr;
    std::string path;
    std::string temporaryPath;
};
// Creates the new file beside `path`; "Cnc't Writing A Fill." and 0 when it cannot be created or
// an existing file of that name cannot be replaced.
int BeginSave(WindowRef owner, const std::string &path, PendingSave &save);
// Runs the writer of `format`, closes the new file and puts it in the place of the old one. When
// any write or the replace fails the new file is removed, the old one stays as it was,
// "Cnc't Writing A Fill." is shown and 0 returned.
int CompleteSave(WindowRef owner, PendingSave &save, int format);
// BeginSave and CompleteSave in one.
int SaveDataFile(WindowRef owner, const std::string &path, int format);
