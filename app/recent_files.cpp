// The recent data files: the list's rules, its menu texts and its section of the settings file.
#include "app/recent_files.h"

#include <algorithm>

std::vector<std::string> RecentFiles;

namespace {
const char Section[] = "RecentFiles";
const char *const Keys[RecentFilesLimit] = {"File1", "File2", "File3", "File4", "File5", "File6"};
// A key holds a full path; MAX_PATH wide characters take at most this many bytes in UTF-8.
const std::size_t StoredPathSize = 1040;

bool SectionInFile = false;

std::string KeepAsItIs(const std::string &text) {
    return text;
}
RecentPathCodec Codec{KeepAsItIs, KeepAsItIs};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Separator(char c) {
    return c == '\\' || c == '/';
}

// Characters, not bytes: a UTF-8 continuation byte does not start one.
std::size_t CharCount(const std::string &text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}
} // namespace

bool SameFilePath(const std::string &a, const std::string &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y && !(Separator(x) && Separator(y)))
            return false;
    }
    return true;
}

void RememberRecentFile(std::vector<std::string> &list, const std::string &path) {
    if (path.empty())
        return;
    ForgetRecentFile(list, path);
    list.insert(list.begin(), path);
    if (list.size() > static_cast<std::size_t>(RecentFilesLimit))
        list.resize(RecentFilesLimit);
}

void ForgetRecentFile(std::vector<std::string> &list, const std::string &path) {
    std::erase_if(list, [&](const std::string &entry) { return SameFilePath(entry, path); });
}

std::string ShortenedPath(const std::string &path, std::size_t maxChars) {
    if (CharCount(path) <= maxChars)
        return path;
    // The parts between separators; the first is the drive ("C:") or empty for a share.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || Separator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() < 3)
        return path;
    // What always stays: the root ("C:\" or "\\server\share\") and the file name.
    std::size_t head = 1;
    if (parts[0].empty() && parts.size() > 4 && parts[1].empty())
        head = 4; // "\\server\share\..."
    std::string root;
    for (std::size_t i = 0; i < head; ++i)
        root += parts[i] + "\\";
    const std::string &name = parts.back();
    // Folders nearest the file are the ones that tell files apart; keep as many as fit.
    std::string tail = name;
    for (std::size_t i = parts.size() - 1; i-- > head;) {
        std::string longer = parts[i] + "\\" + tail;
        if (CharCount(root) + 4 + CharCount(longer) > maxChars)
            break;
        tail = longer;
    }
    if (tail == name && parts.size() - 1 == head)
        return path;
    return root + "...\\" + tail;
}

std::string RecentMenuText(int index, const std::string &path, std::size_t maxChars) {
    std::string text(1, '&');
    text += std::to_string(index + 1);
    text += ' ';
    for (char c : ShortenedPath(path, maxChars)) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

void SetRecentPathCodec(const RecentPathCodec &codec) {
    Codec = codec;
}

void ReadRecentFileSettings(SettingsStore &store) {
    SectionInFile = false;
    std::vector<std::string> list;
    for (const char *key : Keys) {
        std::string stored = store.ReadText(Section, key, "", StoredPathSize);
        if (stored.empty())
            continue;
        SectionInFile = true;
        std::string path = Codec.take(stored);
        if (path.empty() || std::any_of(list.begin(), list.end(), [&](const std::string &p) {
                return SameFilePath(p, path);
            }))
            continue;
        list.push_back(path);
    }
    RecentFiles = list;
}

void WriteRecentFileSettings(SettingsStore &store) {
    if (!SectionInFile && RecentFiles.empty())
        return;
    // Entries that have left the list are written empty, which reading skips.
    for (int i = 0; i < RecentFilesLimit; ++i) {
        std::size_t at = static_cast<std::size_t>(i);
        store.WriteText(Section, Keys[i],
                        at < RecentFiles.size() ? Codec.store(RecentFiles[at]) : "");
    }
}
