// The range the checksum dialog opens with: it follows the operation range, which lives here.
#pragma once
#include <cstdint>

// The image span of the current operation range (as the range dialog works it out) when a
// device is selected, else the whole image.
void DefaultChecksumRange(uint32_t &first, uint32_t &last);
