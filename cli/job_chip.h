// One chip of a job on one port: its serial number taken, its own copy of the image, the job's
// steps through the device commands' code, the number settled and the chip's record in the log.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/device_options.h"
#include "cli/device_ui.h"
#include "cli/job_load.h"
#include "cli/port_result.h"
#include "logbook/production_log.h"

struct ChipRun {
    PortResult result;
    std::optional<uint64_t> serial;
    std::string steps;     // "erase=ok program=failed verify=not-run"
    int lastCommandId = 0; // of the step the result belongs to
    std::string logError;  // when the log could not be written, nor the journal
    // When the log could not be written but the journal kept the chip: why, and where it waits.
    std::string journaled;
};

// The device commands the job's steps run, in order.
std::vector<const CommandEntry *> JobStepCommands(const ProductionJob &job);

// Runs one chip of `job` on `port` (the link options from `link`) and records it in `log`, or,
// when the log does not answer, in the job's journal until it does.
ChipRun RunJobChip(const LoadedJob &job, const DeviceRunContext &link, const std::string &port,
                   DeviceUi &ui, ProductionLog &log);

// The record of a run the gate refused: no chip, no port.
ChipRecord GateRecord(const LoadedJob &job);
// The record of a chip whose gang member was stopped for silence: a link fault, each step of the
// job "stopped", since which one it was in is not known; or "not-run" when `touched` is false
// (the member stopped before it took its number, so before the chip).
ChipRecord StoppedMemberRecord(const LoadedJob &job, const std::string &port, bool touched);
// This PC's name.
std::string StationName();
