// The settings file as the logic sees it: private-profile reads and writes by section and key.
// The Win32 program uses the system's profile functions; the portable store keeps the same
// semantics for tests and the command-line tool.
#pragma once
#include <cstddef>
#include <span>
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

// 1 when the settings file could be opened at start-up. It decides whether the window rectangle,
// the port and the stored device are taken from the file.
extern int SettingsFilePresent;

// One key of the settings file as the subsystem that owns it keeps it: where it is stored, how its
// run-time holder is read from the file (with the key's default, size bound and number format),
// and the text written for it at exit. Each owner keeps its keys in one table in file order.
struct SettingsKey {
    const char *section;
    const char *key;
    void (*read)(SettingsStore &store, const SettingsKey &self);
    std::string (*write)();
};
// Reads, or writes, every key of a table in its order.
void ReadSettingsKeys(SettingsStore &store, std::span<const SettingsKey> keys);
void WriteSettingsKeys(SettingsStore &store, std::span<const SettingsKey> keys);
