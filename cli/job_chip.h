// One chip of a job on one port: the station's chip (station/job_chip.h) with its steps run
// through the device commands' code on the port.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/device_options.h"
#include "cli/device_ui.h"
#include "cli/job_load.h"
#include "cli/port_result.h"
#include "logbook/production_log.h"
#include "station/job_chip.h"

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
