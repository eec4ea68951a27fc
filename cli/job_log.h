// A job and its production log: the log a run uses opened and checked to be the job's own before
// any port, the log made or taken up when a job is written, and the two explicit acts that tie a
// job to a log again (job new-log, job adopt-log).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/job_load.h"
#include "logbook/production_log.h"

struct CommandEntry;
struct ParsedOption;

// Opens the log a run of `job` uses (`where`: --log, or the job's own) as the station allows it
// (`access`) without ever making one, and checks it is the log the job records: ExitSuccess, or
// the exit code with `message` saying what the job expects and what was found (no password);
// `openHint` follows the message of a log that cannot be opened at all.
int OpenRunLog(const LoadedJob &job, const std::string &where, const LogAccess &access,
               const std::string &openHint, std::unique_ptr<ProductionLog> &log,
               std::string &message);

// "production log WHERE: ERROR", the log named once and no password shown.
std::string LogProblemText(const std::string &where, const std::string &error);

// For job new: makes the job's log at `where` or opens the one there, and records its identity
// in `job`. False with `error` when it cannot, or when the log there is a copy or a move.
bool TieNewJobToLog(const std::string &where, const LogAccess &access, bool amongOtherTables,
                    ProductionJob &job, std::string &note, std::string &error);

// qvprog job new-log JOB and qvprog job adopt-log JOB.
int JobNewLog(const CommandEntry &command, const std::vector<ParsedOption> &options,
              const std::vector<std::string> &operands);
int JobAdoptLog(const CommandEntry &command, const std::vector<ParsedOption> &options,
                const std::vector<std::string> &operands);
