// The checksum dialog's logic: the range it opens with and the texts of its fields, so that a
// test reads them without a window.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/checksums.h"

struct ChecksumFieldTexts {
    std::string sum16;  // four upper-case digits
    std::string crc32;  // eight lower-case digits, as crc32 prints it
    std::string sha256; // 64 lower-case digits, as sha256sum prints it
};

// The image span of the current operation range (as the range dialog works it out) when a
// device is selected, else the whole image.
void DefaultChecksumRange(uint32_t &first, uint32_t &last);
// An address as the dialog's fields show it: six upper-case digits.
std::string ChecksumAddressText(uint32_t address);
// The three values of the image from `first` to `last` (both included, inside the image).
ChecksumFieldTexts ChecksumFields(uint32_t first, uint32_t last);
