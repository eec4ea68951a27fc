// What can be known about a job run before any port is opened, so that a job that would fail on
// the programmer (and spoil numbers there) is refused first: by job show, before run opens a
// port, and before each round of run --repeat.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "cli/job_load.h"
#include "logbook/production_log.h"

// Every problem, one sentence each; empty when the run can go ahead. `log` is the job's own
// log (its counter says which numbers come next, and a write is tried on it); `chips` is how
// many numbers the round hands out.
std::vector<std::string> PreRunProblems(const LoadedJob &job, ProductionLog &log,
                                        std::size_t chips);

// The problems that need no log: the job and its device alone.
std::vector<std::string> JobProblems(const LoadedJob &job);
