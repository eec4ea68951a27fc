// Greedy line breaking of help paragraphs.
#include "cli/help_lines.h"

std::string HelpLines(const std::string &head, const std::string &text) {
    const std::string indent(head.size(), ' ');
    std::string out;
    std::string line = head;
    bool lineHasWord = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        if (lineHasWord && line.size() + 1 + word.size() > HelpWidth) {
            out += line + "\n";
            line = indent;
            lineHasWord = false;
        }
        if (lineHasWord)
            line += ' ';
        line += word;
        lineHasWord = true;
    }
    return out + line + "\n";
}
