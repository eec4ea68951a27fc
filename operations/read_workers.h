// The read workers: the chip's contents over the device range into the image from BufferStart.
// Same frame as the write workers (write_workers.h).
#pragma once
#include "platform/ui.h"

// Quorvel-11, Normal mode: text records.
void NormalReadWorker(WindowRef mainWindow);
// Quorvel-11, High Speed mode: binary records.
void HighSpeedReadWorker(WindowRef mainWindow);
// Quorvel-22/33: bank by bank, the programmer reads the chip into its buffer and the host uploads
// it.
void BankReadWorker(WindowRef mainWindow);
