// Data files named without the open dialog: on the command line, dropped on the main window, or
// chosen from the recent files at the end of the File menu.
#pragma once
#include <windows.h>

#include <shellapi.h>

#include <string>

// Keeps the recent paths in the settings file in code page 932 where it holds them exactly.
void InstallRecentPathCodec();
// Puts the recent files at the end of the main window's File menu (none: nothing there).
void ShowRecentFiles(HWND mainWindow);
// Puts `path` (UTF-8) first on the list and in the menu: a file loaded or saved.
void NoteRecentFile(HWND mainWindow, const std::string &path);
// The list position of a recent file's menu command, or -1 for any other command.
int RecentFileIndex(int command);
// Opens the file of a recent file's menu command; a file that is gone is said so and leaves the
// list.
void OpenRecentFile(HWND mainWindow, int command);
// Opens the first file named on the program's command line, split as Windows splits it; a
// relative name is taken from the folder the program was started in.
void OpenCommandLineFile(HWND mainWindow);
// Opens the file dropped on the main window (the first, when several are), and frees the drop.
void OnDropFiles(HWND mainWindow, HDROP drop);
