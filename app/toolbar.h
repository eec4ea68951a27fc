// The main window's toolbar and the keyboard hook behind the CAPS indicator.
#pragma once
#include <windows.h>

// Creates the 14-entry toolbar (control 2100, bitmap 2101) on the main window.
HWND CreateMainToolbar(HWND mainWindow);
// Installs and removes the thread keyboard hook that follows CAPS LOCK.
void InstallKeyboardHook();
void RemoveKeyboardHook();
