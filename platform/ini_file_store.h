// The settings file with the private-profile semantics: case-insensitive sections and keys, blanks
// around names and values dropped on reading, the file read afresh on every call and rewritten on
// every write, new sections and keys appended at the end of the file or of their section.
// The file's texts are code-page-932 bytes and pass through unchanged whatever the system's code
// page is, which the system's own profile functions do not promise: their wide form writes a new
// file in the system's ANSI code page. The same code runs in the program, the tools and the tests.
#pragma once
#include "platform/settings_store.h"

class IniFileStore final : public SettingsStore {
public:
    IniFileStore() = default;
    // `path` in UTF-8, as the data files take it.
    explicit IniFileStore(std::string path) : path_(std::move(path)) {}
    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string &Path() const { return path_; }
    std::string ReadText(const char *section, const char *key, const char *fallback,
                         std::size_t bufferSize) override;
    int ReadInt(const char *section, const char *key, int fallback) override;
    bool WriteText(const char *section, const char *key, const std::string &value) override;

private:
    std::string path_;
};

// A settings file's bytes as code-page-932 text. Files this program writes are that already.
// A file that begins with a byte order mark (UTF-16 little or big endian, UTF-8), as the system's
// profile functions keep a Unicode file and as an editor may save one, is converted; characters
// that code page 932 lacks become '?'.
std::string SettingsFileText(const std::string &bytes);
