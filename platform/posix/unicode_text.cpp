// UTF-16 to code page 932 through iconv.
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
