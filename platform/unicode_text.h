// Unicode text turned into the system's code page 932, whatever the machine's own code page is:
// for settings files that the system's profile functions or an editor wrote as UTF-16 or UTF-8.
// A POSIX and a Win32 implementation of the same call.
#pragma once
#include <string>

// Characters that code page 932 does not have become '?'.
std::string Utf16ToCp932(const std::u16string &text);
