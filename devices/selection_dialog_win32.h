// The device selection dialog as the main window opens it.
#pragma once
#include <windows.h>

// DIALOG_1 with the selection procedure of the current model, owned by `mainWindow`.
void RunDeviceSelectionDialog(HWND mainWindow);
