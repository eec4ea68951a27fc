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

// Before each further round of run --repeat: the round's numbers still fit. A log that does not
// answer now is no problem here: the round's chips meet it themselves, a chip that needs a
// number is refused untouched, and the journal keeps the record of one the log does not take.
std::vector<std::string> NextRoundProblems(const LoadedJob &job, ProductionLog &log,
                                           std::size_t chips);

// The problems that need no log: the job and its device alone.
std::vector<std::string> JobProblems(const LoadedJob &job);
