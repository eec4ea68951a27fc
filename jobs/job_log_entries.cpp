// Setting a job's [Log] keys in its text without rewriting the rest of it.
#include "jobs/job_log_entries.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {
std::string LowerTrimmed(const std::string &text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    std::string out = text.substr(first, last - first + 1);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}
} // namespace

std::string WithLogEntries(const std::string &text, const std::string &identity,
                           const std::optional<std::string> &where) {
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines; // each with its own line end
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    struct Key {
        const char *name;
        std::optional<std::string> value;
        bool set = false;
    } keys[] = {{"Where", where}, {"Identity", identity}};
    std::string section;
    std::optional<std::size_t> header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = LowerTrimmed(lines[i]);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = LowerTrimmed(line.substr(1, line.find(']') - 1));
            if (section == "log" && !header)
                header = i;
            continue;
        }
        if (section != "log")
            continue;
        const std::string key = LowerTrimmed(line.substr(0, line.find('=')));
        for (Key &k : keys)
            if (k.value && key == LowerTrimmed(k.name)) {
                const bool ends = !lines[i].empty() && lines[i].back() == '\n';
                lines[i] = std::string(k.name) + "=" + *k.value + (ends ? eol : "");
                k.set = true;
            }
    }
    std::string added;
    for (const Key &k : keys)
        if (k.value && !k.set)
            added += std::string(k.name) + "=" + *k.value + eol;
    if (!lines.empty() && lines.back().back() != '\n')
        lines.back() += eol;
    if (header)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*header) + 1, added);
    else if (!added.empty())
        lines.push_back(eol + "[Log]" + eol + added);
    std::string out;
    for (const std::string &line : lines)
        out += line;
    return out;
}
