// The main window (class "Quorvel"): its handles and its procedure.
#pragma once
#include <windows.h>

inline constexpr const wchar_t *MainClassName = L"Quorvel";

extern HINSTANCE AppInstance;
extern HWND MainWindow;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
