// A Windows command line made from separate arguments: a pure function, so that its quoting is
// tested natively as well as used by the Win32 side.
#pragma once
#include <string>
#include <vector>

// One argument as the Windows C runtime and CommandLineToArgvW read it back unchanged: plain when
// it has no blank, tab or quote; otherwise in quotes, with each quote escaped and the
// backslashes before a quote or the closing quote doubled.
std::string QuoteArgument(const std::string &argument);
// The arguments quoted and joined with blanks.
std::string JoinCommandLine(const std::vector<std::string> &arguments);
