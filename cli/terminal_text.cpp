// Text forms of qvprog's output: one line, a JSON string, without leading blanks.
#include "cli/terminal_text.h"

#include <cstdio>

// Each function builds a new string from its input, byte by byte, and keeps nothing between calls.
// Text in code page 932 must be UTF-8 before JsonString sees it, because the second byte of a
// two-byte character there can be 0x5C and would be escaped as a backslash.
std::string OneLine(const std::string &text) {
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        line += c == '\n' ? ' ' : c;
    }
    // "A\r\nB\r\n" has become "A B " by now, and the blank left by its last line break goes here.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string JsonString(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the
        // control-character test below.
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
