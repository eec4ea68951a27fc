// The safer write in the program: its two settings as checked items of the device menu, and the
// difference list as a scrollable window.
#pragma once
#include <windows.h>

// Installs the difference list window as the way the list is shown.
void InstallDifferenceListWindow();
// Sets the check marks of the two menu items from the settings.
void ShowSaferWriteChecks(HWND mainWindow);
// Turns the setting of menu item `commandId` (IDM_CHECK_BEFORE_WRITE or IDM_LIST_DIFFERENCES)
// over and shows it.
void ToggleSaferWriteSetting(HWND mainWindow, int commandId);
