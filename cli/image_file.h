// Data files in and out of the image for qvprog's commands: the load as the program's Open does
// it and the save of a range as its Save does it, with the command-line tool's own checks and
// messages. `convert` and the device commands share them.
#pragma once
#include <cstdint>
#include <string>

// Now: every byte at once, for the device commands, whose transfers write the image directly.
// AsReached: each block when a load or a save first reaches it (convert).
enum class ImageErase { Now, AsReached };

// Reserves the 8 MiB image and erases it to FF; false when there is no memory for it.
bool PrepareImage(std::string &error, ImageErase erase = ImageErase::Now);

struct ImageLoad {
    int format = 0;           // 0: guessed from the file's first byte, as the program does
    uint32_t offset = 0;      // "OffSet Address"
    uint32_t bufferStart = 0; // "Buffer Start Address" of the load
    bool quiet = false;       // keeps the warnings about the file off standard error
    // Loads what fits when part of the file lies outside the image (and says how much was left
    // out); without it such a file fails the load.
    bool crop = false;
};

struct LoadedFile {
    int format = 0; // the format it was read as
    uint32_t size = 0;
    bool storedAny = false;
    uint32_t low = 0; // the lowest and highest image address the load stored
    uint32_t high = 0;
};

// Loads `path` into the image; false with `error` set (and nothing else said) when the file is
// missing, unreadable or malformed, a reader's question was answered No, or data of the file lies
// outside the image (unless `crop`; a file of which nothing lands fails even then).
bool LoadImageFile(const std::string &path, const ImageLoad &load, LoadedFile &loaded,
                   std::string &error);

// Why a load of `path` could not begin: no such file, no regular file (a directory, a FIFO, a
// device, a loop of links), larger than DataFileSizeLimit (`size` as OpenLoadFile found it), or
// unreadable or empty.
std::string LoadRefusalText(const std::string &path, uint32_t size);

// Saves image addresses `start`..`end` to `path` in `format` (0: by the name's extension), with
// `offset` added to every address. Refuses a range the image or the format cannot hold, and never
// leaves a half-written file; false with `error` set.
bool SaveImageRange(const std::string &path, int format, uint32_t start, uint32_t end,
                    uint32_t offset, std::string &error);

// Whether `start`..`end` lies in the image with its start not above its end; false with `error`
// saying so.
bool CheckImageRange(uint32_t start, uint32_t end, std::string &error);

// "0x1F00".
std::string HexText(uint64_t value);

struct LeftOutFacts;
// qvprog's account of the bytes of `path` a load left out: how many, their file addresses, the
// load's settings and the settings that would bring the file in.
std::string LeftOutText(const std::string &path, const LeftOutFacts &facts);
