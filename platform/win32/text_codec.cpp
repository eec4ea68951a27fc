// Code page 932 and UTF-8 conversions to and from UTF-16.
#include "platform/win32/text_codec.h"

#include <windows.h>

namespace {
// Both calls pass the byte count, so no terminator is looked for or counted, and embedded zeros
// are converted too. The first call has no output buffer and only measures; the second fills a
// string of that size.
std::wstring ToWide(UINT codePage, const std::string &text) {
    // MultiByteToWideChar fails on a length of 0, so empty text returns before it.
    if (text.empty())
        return {};
    int n =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string FromWide(UINT codePage, const std::wstring &text) {
    if (text.empty())
        return {};
    // The null default-character arguments select the system's substitute for what code page 932
    // lacks; CP_UTF8 requires them to be null.
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
    return narrow;
}
} // namespace

std::wstring Cp932ToWide(const std::string &text) {
    return ToWide(932, text);
}
std::string WideToCp932(const std::wstring &text) {
    return FromWide(932, text);
}
std::wstring Utf8ToWide(const std::string &text) {
    return ToWide(CP_UTF8, text);
}
std::string WideToUtf8(const std::wstring &text) {
    return FromWide(CP_UTF8, text);
}
