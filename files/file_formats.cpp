// Lookups in the format table, and running the reader or writer it names.
#include "files/file_formats.h"

#include <cctype>
#include <cstdio>

namespace {
// Finds a format by identifier, first byte, name or file extension, and runs the reader or writer
// of the entry found. All lookups walk FileFormats in order, so the first matching entry wins. The
// guesses from content and extension end in FallbackFileFormat, while an unknown name gives 0.
// Only the searched word is put into lower case, so the words in the table must be in lower case
// already.
std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether `word` is one of the blank-separated words of `list`.
bool ListHas(const char *list, const std::string &word) {
    for (const std::string &listed : ListWords(list))
        if (listed == word)
            return true;
    return false;
}
} // namespace

std::vector<std::string> ListWords(const char *list) {
    std::vector<std::string> words;
    std::string rest = list;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = rest.find(' ', at);
        if (end == std::string::npos)
            end = rest.size();
        if (end > at)
            words.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

const FileFormatEntry *FindFileFormat(int format) {
    for (const FileFormatEntry &entry : FileFormats)
        if (entry.id == format)
            return &entry;
    return nullptr;
}

int GuessFileFormat(int firstByte) {
    for (const FileFormatEntry &entry : FileFormats)
        if (entry.firstByte != 0 && entry.firstByte == firstByte)
            return entry.id;
    return FallbackFileFormat;
}

int FormatFromName(const std::string &name) {
    std::string word = Lower(name);
    for (const FileFormatEntry &entry : FileFormats)
        if (!word.empty() && (word == entry.name || ListHas(entry.aliases, word)))
            return entry.id;
    return 0;
}

int GuessFileStart(const uint8_t *bytes, std::size_t count) {
    std::size_t at = 0;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        at = 3;
    std::size_t first = at;
    while (at < count &&
           (bytes[at] == '\r' || bytes[at] == '\n' || bytes[at] == ' ' || bytes[at] == '\t'))
        ++at;
    // What comes after the blanks counts only when it opens a record: a binary file that happens
    // to begin with a line end stays binary.
    if (at < count && GuessFileFormat(bytes[at]) != FallbackFileFormat)
        return GuessFileFormat(bytes[at]);
    return first < count ? GuessFileFormat(bytes[first]) : FallbackFileFormat;
}

std::string FileStartText(const uint8_t *bytes, std::size_t count) {
    std::size_t at = 0;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        at = 3;
    std::string text;
    bool printable = at < count;
    for (std::size_t i = at; i < count && i < at + 16; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            break;
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) {
            printable = false;
            break;
        }
        text += static_cast<char>(bytes[i]);
    }
    if (printable && !text.empty())
        return "\"" + text + (count - at > text.size() && text.size() == 16 ? "...\"" : "\"");
    std::string hex = "bytes";
    char pair[4];
    for (std::size_t i = 0; i < count && i < 8; ++i) {
        std::snprintf(pair, sizeof pair, " %02X", bytes[i]);
        hex += pair;
    }
    return hex;
}

std::string FileExtension(const std::string &path) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot + 1 == path.size())
        return {};
    return path.substr(dot);
}

int ExtensionTextFormat(const std::string &path) {
    std::string extension = Lower(FileExtension(path));
    for (const FileFormatEntry &entry : FileFormats)
        if (!extension.empty() && ListHas(entry.textExtensions, extension.substr(1)))
            return entry.id;
    return 0;
}

std::string NameAndStartWarning(const std::string &path, int guessed, const std::string &head) {
    int named = ExtensionTextFormat(path);
    if (named == 0 || named == guessed)
        return {};
    std::string start = FileStartText(reinterpret_cast<const uint8_t *>(head.data()), head.size());
    return std::string("The file's name says ") + FormatTitle(named) + " (" + FileExtension(path) +
           "), but it starts with " + start + ".\n" +
           "The format proposed is what it starts with: " + FormatTitle(guessed) + ".";
}

int KnownFormatFromExtension(const std::string &path) {
    std::string extension = Lower(FileExtension(path));
    for (const FileFormatEntry &entry : FileFormats)
        if (!extension.empty() && ListHas(entry.extensions, extension.substr(1)))
            return entry.id;
    return 0;
}

int FormatFromExtension(const std::string &path) {
    int format = KnownFormatFromExtension(path);
    return format != 0 ? format : FallbackFileFormat;
}

const char *FormatTitle(int format) {
    const FileFormatEntry *entry = FindFileFormat(format);
    return entry != nullptr ? entry->title : "unknown";
}

int RunReader(int format, WindowRef owner, ByteSource &source, LoadReport &report) {
    const FileFormatEntry *entry = FindFileFormat(format);
    if (entry == nullptr) {
        ReportProblem(report, 0, "unknown file format");
        return 0;
    }
    // Text files written by editors often begin with a byte order mark; binary data never loses
    // a byte.
    if (entry->firstByte != 0)
        source.SkipUtf8Mark();
    return entry->reader(owner, source, report);
}

// The range comes from SaveBufferStart and SaveBufferEnd, which must be set before the call. An
// invalid range and an unknown format both return 0 with nothing written to the sink.
int RunWriter(int format, WindowRef owner, ByteSink &sink) {
    // The writers walk the range by address; a range outside the image never reaches them.
    if (!SaveRangeValid(static_cast<int32_t>(SaveBufferStart), static_cast<int32_t>(SaveBufferEnd)))
        return 0;
    const FileFormatEntry *entry = FindFileFormat(format);
    return entry != nullptr ? entry->writer(owner, sink) : 0;
}
