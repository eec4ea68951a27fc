// Control characters of outside text shown as escapes.
#include "platform/visible_text.h"

#include <cstdio>

#include "platform/utf8_text.h"

namespace {
std::string Escaped(const std::string &text, bool keepLineFeeds) {
    // Code page 932 text may hold the bytes C2 80 as a katakana and a lead byte: C1 characters are
    // looked for only in what is UTF-8 throughout.
    const bool utf8 = IsUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c == '\n' && keepLineFeeds) {
            out += '\n';
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else if (utf8 && c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: a UTF-8 terminal takes U+009B as the start of a command too.
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
} // namespace

std::string VisibleText(const std::string &text) {
    return Escaped(text, false);
}

std::string VisibleLines(const std::string &text) {
    return Escaped(text, true);
}
