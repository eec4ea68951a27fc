// INI file settings store for the portable builds.
#include "platform/ini_file_store.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

namespace {
std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string &a, const char *b) {
    return strcasecmp(a.c_str(), b) == 0;
}

std::vector<std::string> ReadLines(const std::string &path, bool &exists) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Section name of a "[name]" line, or empty when the line is no section header.
std::string SectionOf(const std::string &line) {
    std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return Trim(t.substr(1, t.size() - 2));
    return {};
}

bool KeyOf(const std::string &line, std::string &key, std::string &value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || SectionOf(line).size())
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

bool Lookup(const std::string &path, const char *section, const char *key, std::string &value) {
    bool exists = false;
    bool inSection = false;
    for (const std::string &line : ReadLines(path, exists)) {
        std::string name = SectionOf(line);
        if (!name.empty()) {
            inSection = SameName(name, section);
            continue;
        }
        std::string k;
        if (inSection && KeyOf(line, k, value) && SameName(k, key)) {
            // The profile functions drop one pair of enclosing quotes.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return true;
        }
    }
    return false;
}
} // namespace

std::string IniFileStore::ReadText(const char *section, const char *key, const char *fallback,
                                   std::size_t bufferSize) {
    std::string value;
    if (!Lookup(path_, section, key, value))
        value = fallback;
    if (bufferSize == 0)
        return {};
    if (value.size() > bufferSize - 1)
        value.resize(bufferSize - 1);
    return value;
}

int IniFileStore::ReadInt(const char *section, const char *key, int fallback) {
    std::string value;
    if (!Lookup(path_, section, key, value))
        return fallback;
    return ParseSignedDecimal(value);
}

bool IniFileStore::WriteText(const char *section, const char *key, const std::string &value) {
    bool exists = false;
    std::vector<std::string> lines = ReadLines(path_, exists);
    const std::string entry = std::string(key) + "=" + value;
    int sectionStart = -1, insertAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name = SectionOf(lines[i]);
        if (!name.empty()) {
            if (sectionStart >= 0)
                break;
            if (SameName(name, section)) {
                sectionStart = static_cast<int>(i);
                insertAt = static_cast<int>(i) + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        std::string k, v;
        if (KeyOf(lines[i], k, v) && SameName(k, key)) {
            lines[i] = entry;
            insertAt = -2;
            break;
        }
        if (!Trim(lines[i]).empty())
            insertAt = static_cast<int>(i) + 1;
    }
    if (sectionStart < 0) {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    } else if (insertAt >= 0) {
        lines.insert(lines.begin() + insertAt, entry);
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const std::string &line : lines)
        out << line << "\r\n";
    return static_cast<bool>(out.flush());
}
