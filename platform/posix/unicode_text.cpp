// UTF-16 to code page 932 through iconv.
#include "platform/unicode_text.h"

#include <cerrno>
#include <iconv.h>

std::string Utf16ToCp932(const std::u16string &text) {
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the table only ASCII survives.
        for (char16_t c : text)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    std::string in;
    for (char16_t c : text) {
        in += static_cast<char>(c & 0xFF);
        in += static_cast<char>(c >> 8);
    }
    char *from = in.data();
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char *to = buffer;
        std::size_t room = sizeof buffer;
        std::size_t done = iconv(cd, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character code page 932 lacks, or half a surrogate pair: one '?' for it.
            out += '?';
            bool pair = left >= 4 && (static_cast<unsigned char>(from[1]) & 0xFC) == 0xD8 &&
                        (static_cast<unsigned char>(from[3]) & 0xFC) == 0xDC;
            std::size_t skip = pair ? 4 : 2;
            if (skip > left)
                skip = left;
            from += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}
