// The settings file read and written as code-page-932 bytes with the private-profile rules.
#include "platform/ini_file_store.h"

#include <cctype>
#include <vector>

#include "platform/data_file.h"
#include "platform/unicode_text.h"

namespace {
// Only ASCII blanks: a byte above 0x7F is part of a code-page-932 character, and no second byte
// of one is a blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Strips blanks from both ends; a string of nothing but blanks comes back empty, because the first
// loop then runs `b` up to `e` and the second has nothing left to do.
std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Folds the 26 ASCII capitals by arithmetic, so the process locale has no say in how names
// compare.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compare without regard to the case of ASCII letters; other bytes compare as they are.
bool SameName(const std::string &a, const char *b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    // Both names must end together, otherwise a name would match any longer one that begins with
    // it: "Port" is not "Port2".
    return i == a.size() && b[i] == '\0';
}

// Appends one code point, as a surrogate pair when it lies above U+FFFF. U+1F600 less 0x10000 is
// 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
void AppendUtf16(std::u16string &out, uint32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// UTF-8 to UTF-16; a byte that starts no valid sequence stands for U+FFFD.
std::u16string Utf8ToUtf16(const std::string &bytes, std::size_t from) {
    std::u16string out;
    std::size_t i = from;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // lead, such as a stray continuation byte.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        uint32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // The whole sequence must lie inside the string before the loop below may index its
        // continuation bytes.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < bytes.size();
        // Each continuation byte adds six bits: E3 81 82 starts with 3, becomes 0xC1 and ends as
        // 0x3042.
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            valid = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        if (!valid || c > 0x10FFFF) {
            AppendUtf16(out, 0xFFFD);
            // Only the one byte is passed over, so decoding picks up again at the next: E3
            // followed by "A" gives U+FFFD and then "A".
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Joins byte pairs into UTF-16 units from offset `from`; 41 00 is 0x0041 in little endian and
// 0x4100 in big endian. An odd byte at the end is dropped.
std::u16string Utf16Units(const std::string &bytes, std::size_t from, bool bigEndian) {
    std::u16string out;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        unsigned first = static_cast<unsigned char>(bytes[i]);
        unsigned second = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return out;
}

// The whole file as code-page-932 text; empty with `exists` false when it cannot be read.
std::string ReadSettingsFile(const std::string &path, bool &exists) {
    std::string bytes;
    DataFileHandle file = OpenDataFileForRead(path);
    exists = file != nullptr;
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    long n;
    while ((n = ReadDataFile(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    CloseDataFile(file);
    // Converted only once all blocks are joined, since a character may straddle two of them and
    // the byte order mark stands only at the start.
    return SettingsFileText(bytes);
}

// Splits at LF and drops one CR before it, so both line-end styles read alike. Empty lines inside
// the text are kept, but a final line end adds none; that way WriteText, which ends each line with
// CR LF, does not lengthen the file at every rewrite.
std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = next;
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

// Splits at the first '=', so the value may hold more of them: "a = b=c" gives "a" and "b=c". A
// header such as "[a=b]" is refused. On false both outputs keep what they had.
bool KeyOf(const std::string &line, std::string &key, std::string &value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || SectionOf(line).size())
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Finds the first matching key under a matching header. `value` doubles as scratch space for the
// keys passed on the way, so it means something only when the result is true.
bool Lookup(const std::string &path, const char *section, const char *key, std::string &value) {
    bool exists = false;
    bool inSection = false;
    for (const std::string &line : SplitLines(ReadSettingsFile(path, exists))) {
        std::string name = SectionOf(line);
        if (!name.empty()) {
            // Decided anew at each header, so a later section of the same name is searched too,
            // while keys before the first header never match.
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

std::string SettingsFileText(const std::string &bytes) {
    // A file shorter than the mark compares unequal, so empty and very short files need no check
    // of their own.
    auto starts = [&](const char *mark, std::size_t n) { return bytes.compare(0, n, mark) == 0; };
    if (starts("\xFF\xFE", 2))
        return Utf16ToCp932(Utf16Units(bytes, 2, false));
    if (starts("\xFE\xFF", 2))
        return Utf16ToCp932(Utf16Units(bytes, 2, true));
    if (starts("\xEF\xBB\xBF", 3))
        return Utf16ToCp932(Utf8ToUtf16(bytes, 3));
    return bytes;
}

// `bufferSize` counts a terminating zero as a C buffer would, so at most bufferSize - 1 bytes come
// back: with 5, "ABCDEF" becomes "ABCD". The fallback is cut in the same way.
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

// The fallback serves only a missing key; a key that is there, even with an empty value, goes to
// the parser.
int IniFileStore::ReadInt(const char *section, const char *key, int fallback) {
    std::string value;
    if (!Lookup(path_, section, key, value))
        return fallback;
    return ParseSignedDecimal(value);
}

bool IniFileStore::WriteText(const char *section, const char *key, const std::string &value) {
    bool exists = false;
    std::vector<std::string> lines = SplitLines(ReadSettingsFile(path_, exists));
    const std::string entry = std::string(key) + "=" + value;
    // -1 means not found yet. Once the section is found, `insertAt` is the line index for a new
    // entry, and -2 says that an existing entry was replaced and nothing is to be inserted.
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
        // Moves past the last line with content, so a new key goes before the blank lines that
        // part two sections: in "[A]", "x=1", "", "[B]" it is inserted at index 2.
        if (!Trim(lines[i]).empty())
            insertAt = static_cast<int>(i) + 1;
    }
    if (sectionStart < 0) {
        std::string header = "[";
        header += section;
        header += ']';
        lines.push_back(header);
        lines.push_back(entry);
    } else if (insertAt >= 0) {
        lines.insert(lines.begin() + insertAt, entry);
    }
    // Always written as code-page-932 bytes, also over a file that was Unicode before.
    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += "\r\n";
    }
    DataFileHandle file = CreateDataFile(path_);
    if (file == nullptr)
        return false;
    bool written = WriteDataFile(file, text.data(), text.size());
    // The close comes first in the condition so that the file is closed even after a failed write;
    // a failure of either one is reported.
    return CloseDataFile(file) && written;
}
