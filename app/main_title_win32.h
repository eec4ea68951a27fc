// The main window's title and save prompt as the window shows them. They stand apart from the
// window's procedure so that the job commands can keep them up to date without reaching back
// into it.
#pragma once
#include <windows.h>

// "Quorvel for Win32 - <CurrentFileTitle or Nothing>" in the main window's title bar, with the
// open job's name after it while a job is open; File > Close Job is enabled exactly then.
void UpdateMainTitle(HWND window);
// The save prompt of New and Open: Yes saves first (a save that did not start counts as Cancel),
// No goes on, Cancel stops. True when the caller may go on.
bool SavePromptAllowsContinuing(HWND window);
