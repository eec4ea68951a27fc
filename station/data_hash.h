// The SHA-256 of a job's data file, as a chip's record carries it.
#pragma once
#include <string>

// The digest of the bytes of the file at `path`, as sha256sum prints it; false when it cannot be
// read whole. The file is read in pieces: a data file may be as large as a load admits.
bool HashDataFile(const std::string &path, std::string &digest);
