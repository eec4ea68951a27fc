// The device commands as the main window routes them.
#pragma once
#include <windows.h>

// Commands 41 Blank Check, 42 Write, 43 Read, 44 Program, 45 Compare and 50 Erase: the checks,
// the range dialog and the worker, on the GUI thread. (A stand-in that does nothing lives in
// app/pending_handlers_win32.cpp until the operations land.)
void LaunchDeviceCommand(HWND mainWindow, int commandId);
