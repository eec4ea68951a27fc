// Unicode text turned into the system's code page 932, whatever the machine's own code page is:
// for settings files that the system's profile functions or an editor wrote as UTF-16 or UTF-8;
// and the system's texts as UTF-8, for a terminal or a JSON reader. A POSIX and a Win32
// implementation of the same calls.
#pragma once
#include <string>

// Characters that code page 932 does not have become '?'.
std::string Utf16ToCp932(const std::u16string &text);
// Code page 932 to UTF-8; a byte sequence the table lacks becomes '?' (on Windows the system's
// own stand-in character).
std::string Cp932ToUtf8(const std::string &text);
