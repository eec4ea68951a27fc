// Which form the buffer transfers take with the attached programmer: the block form from
// Quorvel-22 firmware 1.35 and Quorvel-33 firmware 1.57 on, the raw form before.
#pragma once
#include <cstdint>

#include "platform/ui.h"

// `firmwareHundredths` is the firmware version times 100 (1.57 is 157).
bool UsesBlockForm(int model, int firmwareHundredths);

// The download from `source` or the upload into `destination` in the form the attached
// programmer takes (buffer_download.h, buffer_upload.h).
int DownloadRange(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                  uint32_t imageStart, int layout, const uint8_t *source);
int UploadRange(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                uint32_t imageStart, int layout, uint8_t *destination);
