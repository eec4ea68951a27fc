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
