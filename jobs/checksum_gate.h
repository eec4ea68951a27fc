// The gate before a job writes anything: the image range must have the checksums the job
// expects. Pure: image and job in, verdict and message out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "buffer/checksums.h"
#include "devices/range_dialog.h"
#include "jobs/job_file.h"

struct GateResult {
    bool passed = false;
    ImageChecksums actual;            // of the range's image span
    std::vector<std::string> differs; // one line per checksum that differs
    std::string message;              // empty when passed
};

// Checks the image bytes from range.bufferStart to range.bufferEnd (the span the range dialog
// gives for the job's range and mode, as `qvprog checksum --range` takes it) against every
// checksum the job expects. A job without a SHA-256 does not pass, whatever else it expects: the
// gate is there to catch a wrong or damaged data file, and a CRC-32 alone lets a changed file
// through.
GateResult CheckJobGate(const uint8_t *image, const CheckedRange &range, const ProductionJob &job);
