// The settings store in use, an in-memory default, the decimal reading rule of the file and the
// walk over an owner's table of keys.
#include "platform/settings_store.h"

#include <cctype>
#include <map>

namespace {
// Keeps the settings behind one process-wide pointer, which starts at an in-memory map and can be
// switched by SetSettings. Values are held as text, and a number is parsed each time it is read.
// Owners list their keys in tables; the two walkers at the end hand each entry to its own read
// callback, or store the text its write callback returns.
class MemoryStore final : public SettingsStore {
public:
    std::string ReadText(const char *section, const char *key, const char *fallback,
                         std::size_t bufferSize) override {
        // The line feed keeps section "ab" with key "c" apart from section "a" with key "bc".
        auto it = values_.find(std::string(section) + "\n" + key);
        std::string value = it == values_.end() ? std::string(fallback) : it->second;
        // Tested first, because 0 - 1 would wrap to the largest size and leave the value uncut.
        if (bufferSize == 0)
            return {};
        if (value.size() > bufferSize - 1)
            value.resize(bufferSize - 1);
        return value;
    }
    int ReadInt(const char *section, const char *key, int fallback) override {
        auto it = values_.find(std::string(section) + "\n" + key);
        // A stored value without digits gives 0, not the fallback.
        return it == values_.end() ? fallback : ParseSignedDecimal(it->second);
    }
    bool WriteText(const char *section, const char *key, const std::string &value) override {
        values_[std::string(section) + "\n" + key] = value;
        return true;
    }

private:
    std::map<std::string, std::string> values_;
};

MemoryStore memoryStore;
SettingsStore *currentStore = &memoryStore;
} // namespace

int SettingsFilePresent = 0;

SettingsStore &Settings() {
    return *currentStore;
}
void SetSettings(SettingsStore *store) {
    // Null returns to the built-in store with whatever was written to it before. The pointer is
    // not owned, so the store must outlive its use here.
    currentStore = store ? store : &memoryStore;
}

int ParseSignedDecimal(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate unsigned so that an overlong number wraps instead of overflowing.
    unsigned value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        value = value * 10u + static_cast<unsigned>(text[i++] - '0');
    // For "-12" value is 12, and 0u - 12 converts to -12.
    return static_cast<int>(negative ? 0u - value : value);
}

void ReadSettingsKeys(SettingsStore &store, std::span<const SettingsKey> keys) {
    for (const SettingsKey &k : keys)
        k.read(store, k);
}

void WriteSettingsKeys(SettingsStore &store, std::span<const SettingsKey> keys) {
    // The result is dropped, so one failed key does not keep the later ones from being written.
    for (const SettingsKey &k : keys)
        store.WriteText(k.section, k.key, k.write());
}
