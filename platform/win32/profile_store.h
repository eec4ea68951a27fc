// The settings store over the Windows private-profile functions.
#pragma once
#include <string>

#include "platform/settings_store.h"

// Holds just the path of a profile file and passes each read or write on to that file, so SetPath
// belongs before the first access.
class ProfileStore final : public SettingsStore {
public:
    void SetPath(const std::wstring &path) { path_ = path; }
    const std::wstring &Path() const { return path_; }
    std::string ReadText(const char *section, const char *key, const char *fallback,
                         std::size_t bufferSize) override;
    int ReadInt(const char *section, const char *key, int fallback) override;
    bool WriteText(const char *section, const char *key, const std::string &value) override;

private:
    // Should be a full path: the profile functions look for a bare name in the Windows directory.
    std::wstring path_;
};
