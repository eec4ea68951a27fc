// The program as a production station: the open job's own log, checked as qvprog's run checks it
// before any chip, the chips this window programmed of it and what the title shows of them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logbook/production_log.h"
#include "station/loaded_job.h"

struct JobStation {
    LoadedJob job; // its span and data file digest once the job's data file has loaded
    std::unique_ptr<ProductionLog> log;
    int good = 0;                       // chips of this job this window programmed and verified
    int failed = 0;                     // and those that were not
    std::optional<uint64_t> nextSerial; // the number the log hands out next, as last read
};
// The station of the open job; none while no job is open or the open job keeps no log.
extern std::unique_ptr<JobStation> CurrentStation;

// Whether a job needs its log to be open: it numbers its chips, or it records which log is its.
// A job with neither opens as before, without chips from this window.
bool JobNeedsItsLog(const ProductionJob &job);

// Opens and checks the log of the job at `jobPath` as qvprog's run does, before any programmer
// is spoken to: nullptr with `error` (the text of one box) when it is missing, not the job's own
// or cannot be opened.
std::unique_ptr<JobStation> OpenJobStation(const std::string &jobPath, const ProductionJob &job,
                                           std::string &error);

// The number the log hands out next for `station`'s job, read from its counter; none for a job
// that gives no numbers, or when the log does not answer.
std::optional<uint64_t> ReadNextSerial(JobStation &station);

// A chip's end: counted good when every step went well, failed otherwise.
void CountChip(JobStation &station, bool good);

// What the title shows of the station after the job's name: "  next 105, good 2, failed 1,
// yield 66.7%" (no next number for a job that gives none; no yield before the first chip).
std::string StationTitleText(const JobStation &station);
