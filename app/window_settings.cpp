// The main window's keys of the settings file, read and written side by side.
#include "app/window_settings.h"

#include <string>

// Ties the four sides of the main window's rectangle to their keys in the settings file. Each
// table row pairs a reader and a writer for the same side, so code that walks the keys needs no
// knowledge of the rectangle.
WindowRectangle SavedWindowRect;

namespace {
int ReadSigned(SettingsStore &s, const SettingsKey &k) {
    return ParseSignedDecimal(s.ReadText(k.section, k.key, "0", 256));
}

// The writers take the value held at the moment of the call; a left side of -8 is written as "-8".
const SettingsKey Keys[] = {
    {"WindowData", "bottom",
     [](SettingsStore &s, const SettingsKey &k) { SavedWindowRect.bottom = ReadSigned(s, k); },
     [] { return std::to_string(SavedWindowRect.bottom); }},
    {"WindowData", "left",
     [](SettingsStore &s, const SettingsKey &k) { SavedWindowRect.left = ReadSigned(s, k); },
     [] { return std::to_string(SavedWindowRect.left); }},
    {"WindowData", "right",
     [](SettingsStore &s, const SettingsKey &k) { SavedWindowRect.right = ReadSigned(s, k); },
     [] { return std::to_string(SavedWindowRect.right); }},
    {"WindowData", "top",
     [](SettingsStore &s, const SettingsKey &k) { SavedWindowRect.top = ReadSigned(s, k); },
     [] { return std::to_string(SavedWindowRect.top); }},
};
} // namespace

std::span<const SettingsKey> WindowSettingsKeys() {
    return Keys;
}
