// Where the read workers store what they read from the chip: the image, unless a read-back has
// lent them a scratch image for the length of one read (chip_readback.h), so that a check of the
// chip runs the very read the Read command runs without touching the user's data.
#pragma once
#include <cstdint>

// The image the read workers store into: ImageBuffer, or the lent scratch image. Both are
// ImageSize bytes. Only the one worker that runs at a time sets and reads it.
uint8_t *ReadDestination();
// Lends `scratch` (ImageSize bytes) to the read workers; nullptr gives them the image again.
void SetReadDestination(uint8_t *scratch);
