// One chip of a production job on a port.
#include "cli/job_chip.h"

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/member_beat.h"
#include "cli/port_run.h"
#include "link/link_state.h"

// One entry for each step, in the order JobStepsInOrder gives. RunJobChip matches exit codes to
// commands by position in this list, so no step may be dropped or moved here.
std::vector<const CommandEntry *> JobStepCommands(const ProductionJob &job) {
    std::vector<const CommandEntry *> steps;
    for (const JobStep &step : JobStepsInOrder(job))
        steps.push_back(FindCommand(step.name));
    return steps;
}

ChipRun RunJobChip(const LoadedJob &job, const DeviceRunContext &link, const std::string &port,
                   DeviceUi &ui, ProductionLog &log) {
    const ProductionJob &j = job.job;
    // A copy: the job's settings go over the caller's link options without changing them for the
    // next chip.
    DeviceRunContext o = link;
    o.device = j.device;
    o.maker = j.maker;
    // A 16-bit device is always given the job's order: EVENLOW where the job names none.
    if (job.device.wordDevice)
        o.byteOrder = j.byteOrder.value_or(0);
    o.start = j.deviceStart;
    o.end = j.deviceEnd;
    o.bufferStart = j.bufferStart;
    o.mode = j.rangeMode;
    o.format = j.format;
    o.offset = j.offset;
    o.checkBeforeWrite = j.steps.checkBeforeWrite;
    o.listDifferences = j.steps.listDifferences;
    o.readBack = j.steps.readBack;
    o.goOn = false;
    o.file = job.dataPath;
    // The data file went into the image when the job was loaded.
    o.imageLoaded = true;

    ChipRun run;
    ChipNumber number;
    // The serial number is noted before the outcome is looked at, so a chip whose preparation
    // fails still reports a number it was given.
    auto ready = [&](PortResult &r) {
        int exit = ExitSuccess;
        std::string error;
        const bool prepared = PrepareChip(job, port, ProgrammerModel, log, number, exit, error);
        run.serial = number.serial;
        if (number.serial && link.gangMember)
            AnnounceMemberSerial(*number.serial);
        if (!prepared)
            r = Fail(r, exit, error);
    };
    std::vector<const CommandEntry *> steps = JobStepCommands(j);
    ChipStepsResult done;
    run.result = RunStepsOnPort(steps, o, port, ui, ready, done.exits);
    // The step of the last exit code: two codes out of three steps name steps[1]. Without a code
    // the first step is named, so the list must hold at least one.
    run.lastCommandId = steps[done.exits.empty() ? 0 : done.exits.size() - 1]->commandId;
    done.exit = run.result.exit;
    done.linked = run.result.linked;
    done.model = ModelName;
    done.firmware = RomVersion;
    done.bytes = run.result.bytes;
    done.seconds = run.result.seconds;
    ChipSettled settled = SettleChip(job, port, log, number, done);
    run.steps = settled.steps;
    run.logError = settled.logError;
    run.journaled = settled.journaled;
    return run;
}
