// The one open data file of a load or save: opening, reading, writing and replacing it, with a
// POSIX and a Win32 implementation of the same few calls. Paths are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An open data file; null when none is open.
using DataFileHandle = void *;

// Opens an existing file for reading without sharing it; null when that fails.
DataFileHandle OpenDataFileForRead(const std::string &path);
// Creates a file for writing, replacing any file of that name; null when that fails.
DataFileHandle CreateDataFile(const std::string &path);
// The file's size; 0 with `ok` false when the system cannot tell it. Sizes above 4 GiB - 1 are
// not data files of this program and count as unknown.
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
// False when a file of that name exists but could not be opened for writing (read-only, in use).
bool ExistingFileWritable(const std::string &path);
// The characters after which a path's last name begins: "/" on POSIX; "\\", "/" and the drive's
// ":" on Windows.
extern const char *const PathSeparators;
