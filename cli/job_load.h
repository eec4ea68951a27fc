// A job file read, checked and its data file loaded into the image, with the checksum gate, for
// qvprog's job and run commands.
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

// Reads and checks `path`, loads its data file into the image and checks the gate; ExitSuccess,
// or the exit code with `message` saying why (every fault of the job file, one a line). A gate
// that fails is not a fault here: `out.gate` tells it. `answerYes` answers the readers' questions.
int LoadJob(const std::string &path, bool answerYes, LoadedJob &out, std::string &message);
