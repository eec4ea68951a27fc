// The production log a run of a job uses, at a station of either kind: opened as the station
// allows it without ever making one, and checked to be the log the job records, before any chip.
#pragma once
#include <memory>
#include <string>

#include "logbook/production_log.h"
#include "station/loaded_job.h"

// Opens the log a run of `job` uses (`where`: --log, or the job's own) as the station allows it
// (`access`) without ever making one, and checks it is the log the job records: ExitSuccess, or
// the exit code with `message` saying what the job expects and what was found (no password);
// `openHint` follows the message of a log that cannot be opened at all.
int OpenRunLog(const LoadedJob &job, const std::string &where, const LogAccess &access,
               const std::string &openHint, std::unique_ptr<ProductionLog> &log,
               std::string &message);

// "production log WHERE: ERROR", the log named once and no password shown.
std::string LogProblemText(const std::string &where, const std::string &error);

// The commands that tie a job to a log again, as a person types them: "qvprog job new-log JOB"
// and "qvprog job adopt-log JOB --log WHERE", quoted.
std::string NewLogCommand(const std::string &jobPath);
std::string AdoptCommand(const std::string &jobPath);
// What starting the numbering of `job` again means, for the messages that offer it.
std::string RestartText(const ProductionJob &job);
