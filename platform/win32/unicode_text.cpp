// UTF-16 to code page 932 and code page 932 to UTF-8 with the system's own conversion tables.
#include "platform/unicode_text.h"

#include <windows.h>

// Converts in two passes, a measuring call and then a filling one, and takes code page 932 to
// UTF-8 by way of UTF-16, as Win32 has no direct conversion; the cast to wchar_t relies on both
// types being 16 bits wide on Windows.
std::string Utf16ToCp932(const std::u16string &text) {
    if (text.empty())
        return {};
    const wchar_t *wide = reinterpret_cast<const wchar_t *>(text.data());
    int length = static_cast<int>(text.size());
    int n = WideCharToMultiByte(932, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(932, 0, wide, length, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::string Cp932ToUtf8(const std::string &text) {
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int n = MultiByteToWideChar(932, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(932, 0, text.data(), length, wide.data(), n);
    // n counts UTF-16 units and m counts bytes: a two-byte kana gives n = 1 and m = 3.
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), m, nullptr, nullptr);
    return utf8;
}
