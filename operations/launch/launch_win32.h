// The device commands as the main window routes them.
#pragma once
#include <windows.h>

// Commands 41 Blank Check, 42 Write, 43 Read, 44 Program, 45 Compare and 50 Erase: the checks,
// the range dialog and the worker, started on the GUI thread (RunDeviceCommand with the program's
// range dialog and worker thread). With `readBack` (an open production job's step) a write, program
// or compare is verified by reading the chip back too, beside the safer write's own settings.
void LaunchDeviceCommand(HWND mainWindow, int commandId, bool readBack = false);
