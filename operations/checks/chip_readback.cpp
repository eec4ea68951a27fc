// The read-back into a scratch image, with the read's finish held back so that the operation
// around it goes on.
#include "operations/checks/chip_readback.h"

#include <cstring>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/range_dialog.h"
#include "link/link_state.h"
#include "link/model_traits.h"
#include "operations/frame/held_finish.h"
#include "operations/frame/operation.h"
#include "operations/frame/operation_worker.h"
ChipReadback ReadChipBack(WindowRef mainWindow, const ChipReader &read) {
    ChipReadback result;
    const OperationRangeState range = OperationRange;
    result.firstAddress = range.BufferStart;
    // The image span as the range dialog works it out from the device range and the mode.
    const uint32_t last = range.BufferStart +
                          BufferSpan(range.DeviceStart, range.DeviceEnd, range.RangeMode,
                                     WordRuleApplies(ProgrammerModel, DeviceSelection.WordDevice));
    if (!read || last < range.BufferStart || last > ImageLastAddress) {
        result.failure = OperationNotAvailableMessage;
        return result;
    }
    // A copy of the image, so that every byte the read does not store equals the image.
    std::vector<uint8_t> scratch(ImageBuffer, ImageBuffer + ImageSize);
    const OperationResult kept = LastOperation;
    {
        ScopedHeldFinish hold(mainWindow, true);
        read(mainWindow, scratch.data());
        result.ok = LastOperation.outcome == OperationOutcome::Succeeded;
        if (!result.ok)
            result.failure = hold.held.lastBox.empty() ? LastOperation.message : hold.held.lastBox;
    }
    LastOperation = kept;
    if (!TraitsOf(ProgrammerModel).recordStream)
        ImageChanged = 1;
    if (result.ok)
        result.bytes.assign(scratch.begin() + range.BufferStart, scratch.begin() + last + 1);
    return result;
}

DifferenceReport UnwritableAgainstImage(const ChipReadback &chip, size_t listLimit) {
    return FindUnwritableBytes(ImageBuffer + chip.firstAddress, chip.bytes.data(),
                               chip.bytes.size(), chip.firstAddress, listLimit);
}

DifferenceReport DifferencesAgainstImage(const ChipReadback &chip, size_t listLimit) {
    return FindDifferences(ImageBuffer + chip.firstAddress, chip.bytes.data(), chip.bytes.size(),
                           chip.firstAddress, listLimit);
}
