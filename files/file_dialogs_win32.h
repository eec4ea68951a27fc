// The open and save common dialogs of Open, Save and Save As.
#pragma once
#include <windows.h>

// Sets up the common file dialog description once, as the main window is created; the dialogs
// adjust it per use.
void PrepareFileDialogRecord(HWND mainWindow);

// Each fills CurrentFilePath and CurrentFileTitle from the file chosen; 1 when one was chosen.
int ChooseOpenFile(HWND mainWindow);
int ChooseSaveFile(HWND mainWindow);
