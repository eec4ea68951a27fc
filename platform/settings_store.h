// The settings file as the logic sees it: private-profile reads and writes by section and key.
// The Win32 program uses the system's profile functions; the portable store keeps the same
// semantics for tests and the command-line tool.
#pragma once
#include <cstddef>
#include <string>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or `fallback` when the key is missing; cut to `bufferSize` - 1 bytes as a
    // profile read into a buffer of that size would cut it.
    virtual std::string ReadText(const char *section, const char *key, const char *fallback,
                                 std::size_t bufferSize) = 0;
    // The stored value read as a decimal integer, or `fallback` when the key is missing.
    virtual int ReadInt(const char *section, const char *key, int fallback) = 0;
    // Writes one key; false when the file could not be written (callers stay silent about it).
    virtual bool WriteText(const char *section, const char *key, const std::string &value) = 0;
};

// The store in use; an in-memory store that starts empty until the program or a test sets one.
SettingsStore &Settings();
void SetSettings(SettingsStore *store);

// Converts as the C library's atoi does: leading blanks, an optional sign, digits up to the first
// other character, 0 when there are none. Settings numbers are read this way everywhere.
int ParseSignedDecimal(const std::string &text);
