// Uploads of the buffer of a Quorvel-22/33 into the image after it has read the chip: the raw form
// ("SB", a plain run of bytes) and the block form ("SX", headers and handshakes from the other
// side). Arguments as for the downloads (buffer_download.h).
#pragma once
#include <cstdint>

#include "platform/ui.h"

// Shown by the block upload when the port fails under a read.
inline constexpr const char *UploadPortErrorMessage = "It Can't Comm.";

// The uploads store what arrives into `destination`, an image of ImageSize bytes: the image
// itself, or a scratch image for a reading that must not show in the image.
// 1 when all bytes arrived.
int UploadBinary(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                 uint32_t imageStart, int layout, uint8_t *destination);
// 1 when all bytes arrived. Answers a header with a wrong sum 'S', one it cannot take 'P', gives
// up with 'C' after five faulty headers for one block; reads a block with a wrong sum again, and
// gives up with 'C' when the same block has come five times with a wrong sum.
int UploadBlocks(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                 uint32_t imageStart, int layout, uint8_t *destination);
