// One chip of a production job at a station, whatever runs its device steps (qvprog on a port,
// the program through its own launch): its serial number taken once the device was accepted, its
// own copy of the job's image, the number settled when every step went well and spoiled when not,
// and its record in the log, or in the job's journal while the log does not answer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logbook/production_log.h"
#include "operations/frame/operation.h"
#include "station/loaded_job.h"

// One of the job's steps: its name in a record's steps and the core's command it runs.
struct JobStep {
    const char *name;
    int commandId;
};
// The device commands the job's steps run, in order.
std::vector<JobStep> JobStepsInOrder(const ProductionJob &job);

// The chip's number and image, taken once the programmer accepted the job's device.
struct ChipNumber {
    std::optional<uint64_t> serial;
    bool noNumber = false; // the log did not hand out this chip's number
};
// Checks the programmer is the job's model, takes the chip's number from `log` (when the job
// numbers its chips) and leaves the chip's own copy of the image, its number in place, in the
// image buffer over the job's range; the programmer's buffer is then stale. False with `error`
// (and `exit`) when the chip must not be touched.
bool PrepareChip(const LoadedJob &job, const std::string &port, int connectedModel,
                 ProductionLog &log, ChipNumber &number, int &exit, std::string &error);

// The station's exit code of a device operation that ended with `outcome`.
int OutcomeExitCode(OperationOutcome outcome);

// What the chip's steps came to, however they were run.
struct ChipStepsResult {
    int exit = 0;                // the station's exit code of the last step run
    std::vector<int> exits;      // each step's that ran, in order
    bool linked = false;         // the programmer answered, so its model and firmware are known
    std::string model, firmware; // as the programmer gave them
    uint64_t bytes = 0;
    double seconds = 0;
};

// What became of the chip's record.
struct ChipSettled {
    std::string steps;    // "erase=ok program=failed verify=not-run"
    std::string logError; // when the log could not be written, nor the journal
    // When the log could not be written but the journal kept the chip: why, and where it waits.
    std::string journaled;
};
// Settles the chip's number (used when its steps all went well, spoiled when not) and records the
// chip with every field in `log`; when the log does not take it, in the job's journal, and when
// it does, whatever waited in the journal after it.
ChipSettled SettleChip(const LoadedJob &job, const std::string &port, ProductionLog &log,
                       const ChipNumber &number, const ChipStepsResult &steps);

// The record of a chip of `job` before anything of the chip is known: the station, the time, the
// job, its model, device and data file.
ChipRecord JobChipRecord(const LoadedJob &job);
// The record of a run the gate refused: no chip, no port.
ChipRecord GateRecord(const LoadedJob &job);
// The record of a chip whose gang member was stopped for silence: a link fault, each step of the
// job "stopped", since which one it was in is not known; or "not-run" when `touched` is false
// (the member stopped before it took its number, so before the chip).
ChipRecord StoppedMemberRecord(const LoadedJob &job, const std::string &port, bool touched);
// This PC's name.
std::string StationName();
