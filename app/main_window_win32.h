// The main window (class "Quorvel"): its handles, its procedure and the helpers the rest of app/
// uses to keep its title and Buffer Edit command up to date.
#pragma once
#include <windows.h>

#include <string>

inline constexpr const wchar_t *MainClassName = L"Quorvel";

extern HINSTANCE AppInstance;
extern HWND MainWindow;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Quorvel for Win32 - <CurrentFileTitle or Nothing>" in the main window's title bar, with the
// open job's name after it while a job is open; File > Close Job is enabled exactly then.
void UpdateMainTitle(HWND window);
// Re-enables the Buffer Edit button and menu item when the view closes.
void EnableBufferEditCommand(bool enable);
// Opens the data file at full path `path` as Open does once a file is chosen: the save prompt,
// the LOADFILE dialog and the load's own checks and messages. 0 without a word while the main
// window is disabled (a dialog or an operation has it), as no menu command reaches it then.
int OpenFileByName(HWND window, const std::wstring &path);
// The save prompt of New and Open: Yes saves first (a save that did not start counts as Cancel),
// No goes on, Cancel stops. True when the caller may go on.
bool SavePromptAllowsContinuing(HWND window);
