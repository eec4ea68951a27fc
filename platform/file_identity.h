// Which file a path names and where it stands, as a production log keeps its home: a copy is told
// from the file itself, and a file removed or replaced under an open log is noticed. A POSIX and
// a Win32 implementation of the same two calls; paths are UTF-8.
#pragma once
#include <string>

// The file at `path` (links followed) as "DEVICE:FILE": the device and inode numbers on POSIX,
// the volume serial number and file index on Windows. Under Wine, whose file index is the inode
// but whose volume serial is no Unix device, the device is "?". "" when nothing is there.
std::string FileIdentity(const std::string &path);

// The absolute path of `path`, links and dots resolved where it exists, as stations name the
// file to each other: under Wine its Unix path, the one a Linux qvprog on the machine sees.
std::string FilePlace(const std::string &path);

// Whether two identities from FileIdentity name one file: alike, or the same file where one side
// could not tell the device ("?"). "" names no file.
bool SameFileIdentity(const std::string &a, const std::string &b);
