// Data files named without the open dialog: on the command line, dropped on the main window, or
// chosen from the recent files at the end of the File menu. These name the file; the main window
// opens it.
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
// The file of a recent file's menu command; empty for another command.
std::wstring RecentFilePath(int command);
// True while the file at `path` is there to be opened.
bool RecentFileFound(const std::wstring &path);
// Says that the file of a recent file's menu command cannot be found and takes it off the list.
void ForgetMissingRecentFile(HWND mainWindow, int command);
// The first file named on the program's command line, split as Windows splits it, as a full
// path (a relative name is taken from the folder the program was started in); empty for none.
std::wstring CommandLineFile();
// The full path of the file dropped on the main window (the first, when several are); frees the
// drop.
std::wstring DroppedFile(HDROP drop);
