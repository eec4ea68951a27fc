// Names of the four data file formats on the command line, and the format an output file's
// extension suggests.
#pragma once
#include <string>

// 1 to 4 for a known name (ihex, srec, tek, bin and their aliases), 0 otherwise.
int FormatFromName(const std::string &name);
// The format for an output file name by its extension; Binary for anything unknown.
int FormatFromExtension(const std::string &path);
// The format's name as the program's dialogs show it.
const char *FormatTitle(int format);
