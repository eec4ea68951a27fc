// The Quorvel-11 read workers: the chip's contents over the device range into the image from
// BufferStart. Same frame as the write workers (quorvel11_write.h).
#pragma once
#include <cstdint>

#include "platform/ui.h"

// Normal mode: text records.
void NormalReadWorker(WindowRef mainWindow);
// High Speed mode: binary records.
void HighSpeedReadWorker(WindowRef mainWindow);
// The same reads into `destination` (ImageSize bytes) instead of the image, for a check that
// reads the chip without touching the user's data (ChipReader).
void NormalReadInto(WindowRef mainWindow, uint8_t *destination);
void HighSpeedReadInto(WindowRef mainWindow, uint8_t *destination);
