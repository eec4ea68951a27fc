// The program as a production station.
#include "app/production_station.h"

#include <cstdio>

#include "jobs/job_checks.h"
#include "station/exit_codes.h"
#include "station/run_log.h"

// Ties an open job to its run log and keeps the running score for the window title. OpenJobStation
// fills a station, opens its log and reads the next serial number from it. ReadNextSerial works
// out that number from the entries the log holds, CountChip adds up results, and StationTitleText
// turns both into text.
std::unique_ptr<JobStation> CurrentStation;

bool JobNeedsItsLog(const ProductionJob &job) {
    return job.serial.has_value() || !job.logId.empty();
}

std::unique_ptr<JobStation> OpenJobStation(const std::string &jobPath, const ProductionJob &job,
                                           std::string &error) {
    auto station = std::make_unique<JobStation>();
    station->job.path = jobPath;
    station->job.job = job;
    std::string message;
    // The program keeps no list of trusted servers: a server's password is never sent from here.
    if (OpenRunLog(station->job, JobLogLocation(jobPath, job), LogAccess{}, "", station->log,
                   message) != ExitSuccess) {
        // Returning here destroys the half-filled station, so the caller gets either a station
        // whose log opened or none.
        error = message + "\nThe job is not open.";
        return nullptr;
    }
    // Needs the log opened above. A failed read leaves the number empty but does not stop the job
    // from opening.
    station->nextSerial = ReadNextSerial(*station);
    return station;
}

std::optional<uint64_t> ReadNextSerial(JobStation &station) {
    const ProductionJob &job = station.job.job;
    if (!job.serial || !station.log)
        return std::nullopt;
    std::vector<SerialEntry> taken;
    std::string error;
    if (!station.log->Serials(job.name, taken, error))
        return std::nullopt;
    // Ends one step past the highest number taken, whatever the order of the entries. With first
    // 100 and step 5, entries 100 and 110 give 115; the gap at 105 is not filled. Entries below
    // `first` are ignored.
    uint64_t next = job.serial->first;
    for (const SerialEntry &entry : taken)
        if (entry.number >= next)
            next = entry.number + job.serial->step;
    return next;
}

void CountChip(JobStation &station, bool good) {
    ++(good ? station.good : station.failed);
}

std::string StationTitleText(const JobStation &station) {
    std::string text = "  ";
    if (station.nextSerial)
        text += "next " + std::to_string(*station.nextSerial) + ", ";
    text += "good " + std::to_string(station.good) + ", failed " + std::to_string(station.failed);
    const int chips = station.good + station.failed;
    // Without this test the first title would divide by zero. The 100.0 makes the division a
    // floating-point one.
    if (chips > 0) {
        char yield[32];
        std::snprintf(yield, sizeof yield, ", yield %.1f%%", 100.0 * station.good / chips);
        text += yield;
    }
    return text;
}
