// A job file read, checked and its data file loaded into the image, with the checksum gate, for
// qvprog's job and run commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "station/loaded_job.h"

// Reads and checks `path`, loads its data file into the image and checks the gate; ExitSuccess,
// or the exit code with `message` saying why (every fault of the job file, one a line). A gate
// that fails is not a fault here: `out.gate` tells it. `answerYes` answers the readers' questions.
int LoadJob(const std::string &path, bool answerYes, LoadedJob &out, std::string &message);
