// The load and save flow as the main window runs it: the LOADFILE and SAVEFILE dialogs, then a
// polled worker (operations/worker_win32.h) that runs the reader or writer.
#pragma once
#include <windows.h>

// 1 when the transfer has started (its worker then runs on), 0 when it did not.
int LoadFile(HWND mainWindow, const char *path);
int SaveFile(HWND mainWindow, const char *path);
// Set when the user cancelled the LOADFILE or SAVEFILE dialog, so that the main window shows no
// failure message for it; the main window clears it before each load or save.
extern int FileDialogCancelled;
