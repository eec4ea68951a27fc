// The main window (class "Quorvel"): its handles, its procedure, the Buffer Edit command the view
// gives back, and the opening of a file named without the open dialog.
#pragma once
#include <windows.h>

#include <string>

inline constexpr const wchar_t *MainClassName = L"Quorvel";

extern HINSTANCE AppInstance;
extern HWND MainWindow;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Re-enables the Buffer Edit button and menu item when the view closes.
void EnableBufferEditCommand(bool enable);
// Opens the data file at full path `path` as Open does once a file is chosen: the save prompt,
// the LOADFILE dialog and the load's own checks and messages. 0 without a word for an empty path
// and while the main window is disabled (a dialog or an operation has it), as no menu command
// reaches it then. A job file (.qvjob) opens as Open Job opens the one it chose.
int OpenFileByName(HWND window, const std::wstring &path);
