// Reads the chip back for a check, through the same read worker the Read command runs, into a
// scratch image instead of the user's, and compares it with the image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "operations/checks/chip_differences.h"
#include "operations/frame/operation_worker.h"
#include "platform/ui.h"

struct ChipReadback {
    bool ok = false;
    // The chip over the image span of OperationRange (from BufferStart, as the range dialog works
    // out its end): what the read stored there; addresses the range's mode skips keep the image's
    // bytes, so they never differ.
    std::vector<uint8_t> bytes;
    uint32_t firstAddress = 0;
    // Why the read failed: the text of the box the read would have shown (may be empty).
    std::string failure;
};

// Reads the chip over OperationRange with `read` into a scratch copy of the image, `read` being
// the read worker of ProgrammerModel and HighSpeedMode (the launch knows which that is), inside an
// operation that is already running: the read's progress texts show, its boxes do not, and the
// progress window stays open and `mainWindow` disabled when it ends. LastOperation is kept as it
// was. On a Quorvel-22/33 the programmer's buffer then holds the chip, so ImageChanged is set. The
// port's time-outs are those of a read afterwards; a write worker that follows needs its long
// time-outs set again.
ChipReadback ReadChipBack(WindowRef mainWindow, const ChipReader &read);

// The image over the read-back's addresses against the chip.
DifferenceReport UnwritableAgainstImage(const ChipReadback &chip, size_t listLimit);
DifferenceReport DifferencesAgainstImage(const ChipReadback &chip, size_t listLimit);
