// The main window (class "Quorvel"): its handles, its procedure and the helpers other parts of the
// program use to keep its title and Buffer Edit command up to date.
#pragma once
#include <windows.h>

#include <commdlg.h>

inline constexpr const wchar_t *MainClassName = L"Quorvel";
inline constexpr const wchar_t *BufferViewClassName = L"Second Class";

extern HINSTANCE AppInstance;
extern HWND MainWindow;
// The BufferView window created last, or null.
extern HWND BufferViewWindow;
// The common file dialog description prepared when the main window is created; the file flow
// adjusts it per use. Its filter and extension texts stay valid for the whole run.
extern OPENFILENAMEW FileDialogRecord;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Quorvel for Win32 - <CurrentFileTitle or Nothing>" in the main window's title bar.
void UpdateMainTitle(HWND window);
// Re-enables the Buffer Edit button and menu item when the view closes.
void EnableBufferEditCommand(bool enable);
