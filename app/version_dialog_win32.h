// The version dialog as the main window opens it.
#pragma once
#include <windows.h>

// IDD_DISPVERSION, modal, owned by `mainWindow`.
void RunVersionDialog(HWND mainWindow);
