// The option dialog as the main window opens it.
#pragma once
#include <windows.h>

// IDD_OPTION_DIALOG, modal, owned by `mainWindow`.
void RunOptionDialog(HWND mainWindow);
