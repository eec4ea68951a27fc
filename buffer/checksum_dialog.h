// The checksum dialog's logic: the texts of its fields, so that a test reads them without a
// window. The range it opens with comes from devices/checksum_range.h, through the caller.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/checksums.h"

struct ChecksumFieldTexts {
    std::string sum16;  // four upper-case digits
    std::string crc32;  // eight lower-case digits, as crc32 prints it
    std::string sha256; // 64 lower-case digits, as sha256sum prints it
};

// An address as the dialog's fields show it: six upper-case digits.
std::string ChecksumAddressText(uint32_t address);
// The three values of the image from `first` to `last` (both included, inside the image).
ChecksumFieldTexts ChecksumFields(uint32_t first, uint32_t last);
