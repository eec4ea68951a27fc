// A settings store over an INI file with the private-profile semantics: case-insensitive sections
// and keys, the file read afresh on every call and rewritten on every write, new sections and keys
// appended at the end of the file or their section.
#pragma once
#include "platform/settings_store.h"

class IniFileStore final : public SettingsStore {
public:
    explicit IniFileStore(std::string path) : path_(std::move(path)) {}
    std::string ReadText(const char *section, const char *key, const char *fallback,
                         std::size_t bufferSize) override;
    int ReadInt(const char *section, const char *key, int fallback) override;
    bool WriteText(const char *section, const char *key, const std::string &value) override;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};
