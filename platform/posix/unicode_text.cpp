// UTF-16 to code page 932 and code page 932 to UTF-8 through iconv.
#include "platform/unicode_text.h"

#include "platform/posix/iconv_text.h"

std::string Utf16ToCp932(const std::u16string &text) {
    std::string in;
    for (char16_t c : text) {
        in += static_cast<char>(c & 0xFF);
        in += static_cast<char>(c >> 8);
    }
    // A character code page 932 lacks, or half a surrogate pair: one '?' for it.
    auto skip = [](const char *rest, std::size_t left) -> std::size_t {
        bool pair = left >= 4 && (static_cast<unsigned char>(rest[1]) & 0xFC) == 0xD8 &&
                    (static_cast<unsigned char>(rest[3]) & 0xFC) == 0xDC;
        return pair ? 4 : 2;
    };
    std::string out;
    if (IconvConvert("CP932", "UTF-16LE", in, skip, out))
        return out;
    // Without the table only ASCII survives.
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string Cp932ToUtf8(const std::string &text) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return text;
    std::string out;
    auto skipByte = [](const char *, std::size_t) -> std::size_t { return 1; };
    if (IconvConvert("UTF-8", "CP932", text, skipByte, out))
        return out;
    for (char c : text)
        out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
}
