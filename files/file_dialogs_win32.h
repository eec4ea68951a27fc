// The open and save common dialogs of Open, Save and Save As.
#pragma once
#include <windows.h>

#include <string>

// Sets up the common file dialog description once, as the main window is created; the dialogs
// adjust it per use.
void PrepareFileDialogRecord(HWND mainWindow);

// Each fills CurrentFilePath and CurrentFileTitle from the file chosen; 1 when one was chosen.
int ChooseOpenFile(HWND mainWindow);
int ChooseSaveFile(HWND mainWindow);
// Takes a file named without the open dialog (the command line, a drop, the recent list) as the
// open dialog would take its choice: CurrentFilePath and CurrentFileTitle, the work folder, and
// the next dialog starting in the file's folder. `path` is a full path.
void TakeNamedFile(const std::wstring &path);
