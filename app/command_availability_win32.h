// The availability of the main window's commands shown in its menu and toolbar.
#pragma once
#include <windows.h>

// Gathers the facts, asks command_availability.h for every command and greys or enables its menu
// item and toolbar button to match. Run whenever one of the facts changes.
void ShowCommandAvailability(HWND mainWindow);
// The hex view tells the main window that it has opened (true) or been closed.
void NoteBufferViewOpen(HWND mainWindow, bool open);
