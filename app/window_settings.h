// The main window's keys of the settings file: its rectangle, section WindowData.
#pragma once
#include <span>

#include "platform/settings_store.h"

struct WindowRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The main window's rectangle as read at start-up and as it was when the window was destroyed.
extern WindowRectangle SavedWindowRect;

// bottom, left, right and top of SavedWindowRect, in file order, as signed decimals.
std::span<const SettingsKey> WindowSettingsKeys();

// `window` moved (and, where it is larger, made smaller) so that it lies wholly inside `area`, the
// work area of its screen: a place saved on a larger screen comes back with its caption and
// buttons in reach. A window that fits already stays where it is.
WindowRectangle FitIntoArea(const WindowRectangle &window, const WindowRectangle &area);

// The help window's size as the user last left it (0 by 0 until it has been opened), in a section
// of its own, HelpWindow, written only once the help has been opened.
struct HelpWindowSize {
    int width = 0;
    int height = 0;
};
extern HelpWindowSize SavedHelpSize;
inline constexpr HelpWindowSize DefaultHelpSize{760, 560};
void ReadHelpWindowSettings(SettingsStore &store);
void WriteHelpWindowSettings(SettingsStore &store);
// The rectangle the help window opens in: the saved size (or the default), no larger than
// `area`, centred in it.
WindowRectangle HelpWindowPlace(const HelpWindowSize &saved, const WindowRectangle &area);
