// Text forms of qvprog's output: one line, a JSON string, without leading blanks.
#include "cli/terminal_text.h"

#include "logbook/log_report.h"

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
    return JsonQuoted(text);
}

std::string Trim(const std::string &text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}
