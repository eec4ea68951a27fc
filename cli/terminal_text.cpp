// Text conversions for qvprog's output, through iconv.
#include "cli/terminal_text.h"

#include <cstdio>

#include "platform/posix/iconv_text.h"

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

std::string OneLine(const std::string &text) {
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        line += c == '\n' ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string JsonString(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Trim(const std::string &text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}
