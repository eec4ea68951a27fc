// The file commands as the main window runs them: it gathers the facts, walks the steps that
// file_commands.h decides and carries each one out with the dialogs, the transfers and the job.
#pragma once
#include <windows.h>

#include <string>

#include "app/file_commands.h"

// Runs New, Open, Save, Save As, Open Job or Close Job. 1 when the command finished (for Save and
// Save As: the file was saved), else 0.
int RunFileCommand(HWND mainWindow, FileCommand command);
// Opens the data file at full path `path` as Open does once a file is chosen: the save prompt,
// the LOADFILE dialog and the load's own checks and messages. 0 without a word for an empty path
// and while the main window is disabled (a dialog or an operation has it), as no menu command
// reaches it then. A job file (.qvjob) opens as Open Job opens the one it chose.
int OpenFileByName(HWND mainWindow, const std::wstring &path);
// Opens the recent list's entry of menu command `command`; one whose file has gone is taken off
// the list with a box saying so.
int OpenRecentFile(HWND mainWindow, int command);
