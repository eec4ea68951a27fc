// The checksum dialog's range and texts.
#include "buffer/checksum_dialog.h"

#include <cstdio>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/range_dialog.h"
#include "link/link_state.h"

void DefaultChecksumRange(uint32_t &first, uint32_t &last) {
    first = 0;
    last = ImageLastAddress;
    const OperationRangeState &r = OperationRange;
    if (!DeviceSelection.Selected || r.DeviceEnd < r.DeviceStart)
        return;
    const uint64_t end = static_cast<uint64_t>(r.BufferStart) +
                         BufferSpan(r.DeviceStart, r.DeviceEnd, r.RangeMode,
                                    WordRuleApplies(ProgrammerModel, DeviceSelection.WordDevice));
    if (end > ImageLastAddress)
        return;
    first = r.BufferStart;
    last = static_cast<uint32_t>(end);
}

std::string ChecksumAddressText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(address));
    return text;
}

ChecksumFieldTexts ChecksumFields(uint32_t first, uint32_t last) {
    const ImageChecksums sums = ChecksumRange(ImageBuffer, first, last);
    return {Sum16Text(sums.sum16), Crc32Text(sums.crc32), DigestText(sums.sha256)};
}
