// The main window's status bar: device or message text, mode, and the CAPS indicator.
#pragma once
#include <windows.h>

#include <string>

// The status bar window, or null before it is created.
extern HWND StatusBarWindow;

// Creates the status bar on the main window and lays its parts out.
void CreateStatusBar(HWND mainWindow);
// Computes the three right edges of the status parts from the window's width and applies them.
void LayoutStatusBar(HWND mainWindow);
// Sets one part of the status bar (code page 932 text).
void SetStatusPart(int part, const std::string &text);
