// Lookups in the format table, and running the reader or writer it names.
#include "files/file_formats.h"

#include <cctype>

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
    std::string rest = list;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = rest.find(' ', at);
        if (end == std::string::npos)
            end = rest.size();
        // Compares the whole word, not a prefix: for "h" in "hex h", the span "hex" differs, at
        // becomes 4 and "h" matches.
        if (rest.compare(at, end - at, word) == 0)
            return true;
        at = end + 1;
    }
    return false;
}
} // namespace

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
        if (!word.empty() && ListHas(entry.names, word))
            return entry.id;
    return 0;
}

int FormatFromExtension(const std::string &path) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: in "C:\v1.2\data" the dot is at 5 and
    // the separator at 7, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FallbackFileFormat;
    std::string extension = Lower(path.substr(dot + 1));
    // A path ending in a dot leaves an empty extension, which matches no entry.
    for (const FileFormatEntry &entry : FileFormats)
        if (!extension.empty() && ListHas(entry.extensions, extension))
            return entry.id;
    return FallbackFileFormat;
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
