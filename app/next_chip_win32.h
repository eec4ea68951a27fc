// File > Next Chip (F5): the next chip of the open job programmed as the job says, its serial
// number from the job's log, on the worker thread through the device commands' own launch, with
// one box at its end.
#pragma once
#include <windows.h>

// Posted by the chip's worker once it has ended and given the main window back.
inline constexpr UINT WM_CHIP_DONE = WM_APP + 21;

// Starts the next chip; a box and nothing else when the image is not the job's.
void OnNextChip(HWND mainWindow);
// The chip's end on the GUI thread: its counts, the title and the chip's one box.
void OnChipDone(HWND mainWindow);
