// Conversions at the Win32 boundary: the system's texts are code page 932 whatever the system's
// own code page is; paths travel through the portable code as UTF-8.
#pragma once
#include <string>

std::wstring Cp932ToWide(const std::string &text);
std::string WideToCp932(const std::wstring &text);
std::wstring Utf8ToWide(const std::string &text);
std::string WideToUtf8(const std::wstring &text);
