// The main window's toolbar.
#pragma once
#include <windows.h>

// The toolbar window, or null before it is created.
extern HWND ToolbarWindow;

// Creates the 14-entry toolbar (control 2100, bitmap 2101) on the main window.
HWND CreateMainToolbar(HWND mainWindow);
