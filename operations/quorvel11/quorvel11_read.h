// The Quorvel-11 read workers: the chip's contents over the device range into the image from
// BufferStart. Same frame as the write workers (quorvel11_write.h).
#pragma once
#include "platform/ui.h"

// Normal mode: text records.
void NormalReadWorker(WindowRef mainWindow);
// High Speed mode: binary records.
void HighSpeedReadWorker(WindowRef mainWindow);
