// The checksum dialog's range and texts.
#include "buffer/checksum_dialog.h"

#include <cstdio>

#include "buffer/image_buffer.h"

// The width in %06X is a minimum, so 0x1FF becomes "0001FF"; a larger address would print all its
// digits, which still fit the array.
std::string ChecksumAddressText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(address));
    return text;
}

ChecksumFieldTexts ChecksumFields(uint32_t first, uint32_t last) {
    const ImageChecksums sums = ChecksumRange(ImageBuffer, first, last);
    return {Sum16Text(sums.sum16), Crc32Text(sums.crc32), DigestText(sums.sha256)};
}
