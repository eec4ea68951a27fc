// Private-profile access with texts kept in code page 932.
#include "platform/win32/profile_store.h"

#include <windows.h>

#include <vector>

#include "platform/win32/text_codec.h"

// Reads and writes the profile file at path_ through the wide system calls, converting on the way
// in and out so that callers only handle code page 932 bytes. ReadInt goes through ReadText, and
// nothing is cached between calls.
std::string ProfileStore::ReadText(const char *section, const char *key, const char *fallback,
                                   std::size_t bufferSize) {
    std::vector<wchar_t> buffer(4096);
    GetPrivateProfileStringW(Cp932ToWide(section).c_str(), Cp932ToWide(key).c_str(),
                             Cp932ToWide(fallback).c_str(), buffer.data(),
                             static_cast<DWORD>(buffer.size()), path_.c_str());
    std::string value = WideToCp932(buffer.data());
    if (bufferSize == 0)
        return {};
    // The bound counts bytes after conversion: three double-byte characters need a bufferSize of
    // 7.
    if (value.size() > bufferSize - 1)
        value.resize(bufferSize - 1);
    return value;
}

int ProfileStore::ReadInt(const char *section, const char *key, int fallback) {
    // Read as text so that a missing key and the decimal rule are the portable store's too.
    const char *missing = "\x01missing";
    // The size must hold the whole marker, or a cut one would not compare equal and a missing key
    // would be parsed as a number.
    std::string value = ReadText(section, key, missing, 256);
    if (value == missing)
        return fallback;
    return ParseSignedDecimal(value);
}

bool ProfileStore::WriteText(const char *section, const char *key, const std::string &value) {
    return WritePrivateProfileStringW(Cp932ToWide(section).c_str(), Cp932ToWide(key).c_str(),
                                      Cp932ToWide(value).c_str(), path_.c_str()) != 0;
}
