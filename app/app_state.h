// Process-wide state of the application shell.
#pragma once
#include <atomic>
#include <string>

struct WindowRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// 1 when the settings file could be opened at start-up.
extern int SettingsFilePresent;
// The main window's rectangle as read at start-up and as it was when the window was destroyed.
extern WindowRectangle SavedWindowRect;
// Full path and displayed name of the data file last opened or saved; empty when none.
extern std::string CurrentFilePath;
extern std::string CurrentFileTitle;
// Asks New and Open to offer saving first; a file worker sets it too, so it is atomic.
extern std::atomic<int> UnsavedChanges;
