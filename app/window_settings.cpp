// The main window's keys of the settings file, read and written side by side.
#include "app/window_settings.h"

#include <algorithm>
#include <string>

// Converts two window placements between settings text and integers, and fits them to a screen
// area. The main rectangle goes through a table of read and write functions that a caller walks,
// while the help size has its own read and write pair. Both work on the two globals here, so a
// read must come before the values are used. The two placement functions touch no globals and only
// compute from their arguments.
WindowRectangle SavedWindowRect;
HelpWindowSize SavedHelpSize;

namespace {
int ReadSigned(SettingsStore &s, const SettingsKey &k) {
    return ParseSignedDecimal(s.ReadText(k.section, k.key, "0", 256));
}

// The read function is handed its own entry, so section and key name stand here once. Signed
// values matter: left or top is negative on a screen left of or above the primary one.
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

WindowRectangle FitIntoArea(const WindowRectangle &window, const WindowRectangle &area) {
    int areaWidth = std::max(area.right - area.left, 1);
    int areaHeight = std::max(area.bottom - area.top, 1);
    // Size is settled before position, because the limits below depend on it. With an area from 0
    // to 1024, a window from 1500 to 2300 keeps its width of 800, its left is clamped to 224 and
    // its right becomes 1024.
    int width = std::clamp(window.right - window.left, 1, areaWidth);
    int height = std::clamp(window.bottom - window.top, 1, areaHeight);
    int left = std::clamp(window.left, area.left, area.right - width);
    int top = std::clamp(window.top, area.top, area.bottom - height);
    return {left, top, left + width, top + height};
}

void ReadHelpWindowSettings(SettingsStore &store) {
    // A size too small to read anything in counts as none.
    int width = ParseSignedDecimal(store.ReadText("HelpWindow", "width", "0", 256));
    int height = ParseSignedDecimal(store.ReadText("HelpWindow", "height", "0", 256));
    // One side below its minimum discards both: 199 by 600 becomes 0 by 0.
    SavedHelpSize =
        width >= 200 && height >= 150 ? HelpWindowSize{width, height} : HelpWindowSize{};
}

void WriteHelpWindowSettings(SettingsStore &store) {
    // Leaves the store untouched when there is no size. The read above yields both sides or
    // neither, so testing the width is enough.
    if (SavedHelpSize.width == 0)
        return;
    store.WriteText("HelpWindow", "width", std::to_string(SavedHelpSize.width));
    store.WriteText("HelpWindow", "height", std::to_string(SavedHelpSize.height));
}

WindowRectangle HelpWindowPlace(const HelpWindowSize &saved, const WindowRectangle &area) {
    HelpWindowSize size = saved.width > 0 ? saved : DefaultHelpSize;
    int width = std::min(size.width, area.right - area.left);
    int height = std::min(size.height, area.bottom - area.top);
    // Half the spare width goes on the left: 760 in an area from 100 to 1100 gives 100 + 120 =
    // 220. An odd spare pixel falls to the right.
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 2;
    return {left, top, left + width, top + height};
}
