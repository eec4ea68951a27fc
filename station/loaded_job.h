// A production job as a station holds it while it programs chips: the job file read and checked,
// its data file's bytes over the job's range, and the gate's verdict on them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/checksum_gate.h"
#include "jobs/job_checks.h"
#include "jobs/job_file.h"

struct LoadedJob {
    std::string path; // the job file as given
    ProductionJob job;
    JobDevice device;
    CheckedRange range;
    std::string dataPath;   // the data file, found from the job file's folder
    std::string dataSha256; // of the data file's bytes, as sha256sum prints it
    GateResult gate;
    std::vector<uint8_t> span; // the image from range.bufferStart to range.bufferEnd as loaded
};
