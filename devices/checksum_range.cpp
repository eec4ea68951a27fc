// The checksum dialog's opening range from the device selection and the operation range.
#include "devices/checksum_range.h"

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/range_dialog.h"
#include "link/link_state.h"

// Sets the whole image first and narrows it only when a device is selected, its range is not
// reversed and the resulting span ends inside the image, so each early return leaves a usable
// range.
void DefaultChecksumRange(uint32_t &first, uint32_t &last) {
    first = 0;
    last = ImageLastAddress;
    const OperationRangeState &r = OperationRange;
    if (!DeviceSelection.Selected || r.DeviceEnd < r.DeviceStart)
        return;
    // Summed in 64 bits: in 32 bits a large start could wrap round to a small end and pass the
    // limit check.
    const uint64_t end = static_cast<uint64_t>(r.BufferStart) +
                         BufferSpan(r.DeviceStart, r.DeviceEnd, r.RangeMode,
                                    WordRuleApplies(ProgrammerModel, DeviceSelection.WordDevice));
    if (end > ImageLastAddress)
        return;
    first = r.BufferStart;
    last = static_cast<uint32_t>(end);
}
