// The buffer view's edit commands on screen: the ADDRESS, SEARCH, FILL, REVERSE and MOVECOPY
// dialogs, Clear's confirmation, and the frame in which the commands work.
#pragma once
#include <windows.h>

// Runs the command of the view's menu item `id` (owner `view`); false for an id that is not an
// edit command.
bool RunEditCommand(HWND view, int id);
// True while one of the edit dialogs is open.
bool EditDialogOpen();
