// UTF-16 to code page 932 with the system's own conversion tables.
#include "platform/unicode_text.h"

#include <windows.h>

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
