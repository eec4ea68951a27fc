// The device commands as the main window routes them.
#pragma once
#include <windows.h>

// Commands 41 Blank Check, 42 Write, 43 Read, 44 Program, 45 Compare and 50 Erase: the checks,
// the range dialog and the worker, started on the GUI thread (RunDeviceCommand with the program's
// range dialog and worker thread).
void LaunchDeviceCommand(HWND mainWindow, int commandId);
