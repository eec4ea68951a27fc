// A job and its production log: the log a run uses opened and checked to be the job's own before
// any port, the log made or taken up when a job is written, and the two explicit acts that tie a
// job to a log again (job new-log, job adopt-log).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/job_load.h"
#include "station/run_log.h"
#include "logbook/production_log.h"

struct CommandEntry;
struct ParsedOption;

// For job new: makes the job's log at `where` or opens the one there, and records its identity
// in `job`. False with `error` when it cannot, or when the log there is a copy or a move.
bool TieNewJobToLog(const std::string &where, const LogAccess &access, bool amongOtherTables,
                    ProductionJob &job, std::string &note, std::string &error);

// qvprog job new-log JOB and qvprog job adopt-log JOB.
int JobNewLog(const CommandEntry &command, const std::vector<ParsedOption> &options,
              const std::vector<std::string> &operands);
int JobAdoptLog(const CommandEntry &command, const std::vector<ParsedOption> &options,
                const std::vector<std::string> &operands);
