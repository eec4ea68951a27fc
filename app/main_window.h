// The main window (class "Quorvel"): its handles, its procedure and the helpers other parts of the
// program use to keep the title and the status bar up to date.
#pragma once
#include <windows.h>

#include <commdlg.h>

#include <string>

inline constexpr const wchar_t *MainClassName = L"Quorvel";
inline constexpr const wchar_t *BufferViewClassName = L"Second Class";
inline constexpr const char *MainTitle = "Quorvel for Win32";

extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HWND ToolbarWindow;
extern HWND StatusBarWindow;
// The BufferView window created last, or null.
extern HWND BufferViewWindow;
// 1 while CAPS LOCK is on, as the keyboard hook has followed it.
extern int CapsState;
// The common file dialog description prepared when the main window is created; the file flow
// adjusts it per use. Its filter and extension texts stay valid for the whole run.
extern OPENFILENAMEW FileDialogRecord;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Quorvel for Win32 - <CurrentFileTitle or Nothing>" in the main window's title bar.
void UpdateMainTitle(HWND window);
// Sets one part of the status bar (code page 932 text).
void SetStatusPart(int part, const std::string &text);
// Computes the three right edges of the status parts from the window's width and applies them.
void LayoutStatusBar(HWND window);
// Re-enables the Buffer Edit button and menu item when the view closes.
void EnableBufferEditCommand(bool enable);
