// The main window's title and save prompt as the window shows them. They stand apart from the
// window's procedure so that the job commands can keep them up to date without reaching back
// into it.
#pragma once
#include <windows.h>

// "Quorvel for Win32 - <CurrentFileTitle or Nothing>" in the main window's title bar, with the
// open job's name after it while a job is open; File > Close Job is enabled exactly then.
void UpdateMainTitle(HWND window);
// The save prompt of New and the opens, with its three buttons: IdYes, IdNo or IdCancel as
// answered (file_commands.h decides what each leads to).
int AskToSaveChanges(HWND window);
