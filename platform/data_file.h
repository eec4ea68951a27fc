// The one open data file of a load or save: opening, reading, writing and replacing it, with a
// POSIX and a Win32 implementation of the same few calls. Paths are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An open data file; null when none is open.
using DataFileHandle = void *;

// Opens an existing regular file for reading, shared with other readers but no writer; null when
// that fails. A
// directory, a FIFO, a device or a socket is refused without waiting for a writer or a line.
DataFileHandle OpenDataFileForRead(const std::string &path);
// Creates a file for writing, replacing any file of that name; null when that fails.
DataFileHandle CreateDataFile(const std::string &path);
// Creates a new file beside `target`, in its folder, under a name no one could foresee and no
// file had (a link planted under that name is not followed), with the permissions of `target`
// when it exists; its name in `temporaryPath`. Null when that fails.
DataFileHandle CreateFileBeside(const std::string &target, std::string &temporaryPath);
// Puts `bytes` in the place of `path` whole or not at all: written beside it by CreateFileBeside,
// then renamed over it. False, with `path` as it was, when any step fails.
bool ReplaceFileWith(const std::string &path, const std::string &bytes);
// The file's size; 0 with `ok` false when the system cannot tell it. Sizes above 4 GiB - 1 are
// given as 0xFFFFFFFF: larger than any data file of this program.
uint32_t DataFileSize(DataFileHandle file, bool &ok);
// Reads up to `size` bytes; the number read, 0 at the end of the file, -1 on an error.
long ReadDataFile(DataFileHandle file, void *buffer, std::size_t size);
// Writes all `size` bytes; false when the system wrote fewer.
bool WriteDataFile(DataFileHandle file, const void *buffer, std::size_t size);
// Moves back to the first byte.
bool RewindDataFile(DataFileHandle file);
// Closes the file; false when the last data could not be written out.
bool CloseDataFile(DataFileHandle file);
// Puts `from` in the place of `to` in one step, replacing `to` if it exists.
bool ReplaceDataFile(const std::string &from, const std::string &to);
void RemoveDataFile(const std::string &path);
// Whether anything of that name exists.
bool PathExists(const std::string &path);
// False when a file of that name exists but could not be opened for writing (read-only, in use),
// or is no regular file (a directory, a FIFO, a device: nothing a save may replace).
bool ExistingFileWritable(const std::string &path);

// What stands at a path (links followed), so that a refusal can say why.
enum class PathKind {
    Missing,
    Regular,
    Directory,
    Fifo,
    Device,
    Socket,
    LinkLoop,
    NoAccess,
    Other
};
PathKind KindOfPath(const std::string &path);
// Whether the last name of `path` is itself a symbolic link (on Windows: a reparse point).
bool IsSymbolicLink(const std::string &path);
// "a directory", "a FIFO", "a device", "a socket", "a loop of symbolic links", "out of reach
// (no permission)", "not a regular file"; "" for a regular file, "missing" when nothing is there.
const char *PathKindText(PathKind kind);
// For a temporary file's name: 16 hexadecimal digits from the system's random source.
std::string RandomNameTag();
// The characters after which a path's last name begins: "/" on POSIX; "\\", "/" and the drive's
// ":" on Windows.
extern const char *const PathSeparators;
