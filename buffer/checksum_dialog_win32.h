// The checksum dialog as the main window's device menu opens it.
#pragma once
#include <windows.h>

#include <cstdint>

// CHECKSUM, modal, owned by `mainWindow`: a range of the image and its 16-bit sum, CRC-32 and
// SHA-256, with a button that copies them to the clipboard. It opens on `first` to `last`.
void RunChecksumDialog(HWND mainWindow, uint32_t first, uint32_t last);
