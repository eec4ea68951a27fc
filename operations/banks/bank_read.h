// The Quorvel-22/33 read worker: the chip's contents over the device range into the image from
// BufferStart. Same frame as the write worker (bank_write.h).
#pragma once
#include <cstdint>

#include "platform/ui.h"

// Bank by bank, the programmer reads the chip into its buffer and the host uploads it.
void BankReadWorker(WindowRef mainWindow);
// The same read into `destination` (ImageSize bytes) instead of the image (ChipReader).
void BankReadInto(WindowRef mainWindow, uint8_t *destination);
