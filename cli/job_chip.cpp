// One chip of a production job.
#include "cli/job_chip.h"

#include <algorithm>
#include <cstring>

#include "buffer/image_buffer.h"
#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/member_beat.h"
#include "cli/port_run.h"
#include "devices/device_selection.h"
#include "link/link_state.h"
#include "logbook/log_journal.h"
#include "platform/run_console.h"

namespace {
const char *StepName(const CommandEntry &step) {
    return std::strcmp(step.name, "blank") == 0 ? "blank" : step.name;
}

// The chip into the log; when the log does not take it, into the journal, and when the log
// answers, whatever waited in the journal goes after it.
void RecordOrKeep(ProductionLog &log, const std::string &journal, const DoneChip &done,
                  bool logJustFailed, ChipRun &run) {
    std::string error;
    if (logJustFailed) {
        // The log failed this chip's number a moment ago: its refusal is not worth a second wait
        // for the same log, and it waits in the journal with the rest.
        std::string kept;
        if (!KeepInJournal(journal, done, kept))
            run.logError = "the refusal cannot be kept: " + kept;
        return;
    }
    if (WriteDoneChip(log, done, error)) {
        std::size_t written = 0;
        std::string unused;
        WriteJournalToLog(journal, log, done.log, written, unused);
        return;
    }
    std::string kept;
    if (KeepInJournal(journal, done, kept))
        run.journaled = error + "; the chip's record is kept in " + journal +
                        " and written to the log when it answers again";
    else
        run.logError = error + "; nor can it be kept: " + kept;
}

ChipRecord JobRecord(const LoadedJob &job) {
    ChipRecord rec;
    rec.time = UtcNowIso();
    rec.station = StationName();
    rec.job = job.job.name;
    rec.model = "Quorvel-" + std::to_string(job.job.model);
    rec.device = job.job.device;
    rec.dataFile = job.job.dataFile;
    rec.dataSha256 = job.dataSha256;
    return rec;
}
} // namespace

std::string StationName() {
    return HostName();
}

std::vector<const CommandEntry *> JobStepCommands(const ProductionJob &job) {
    std::vector<const CommandEntry *> steps;
    if (job.steps.erase)
        steps.push_back(FindCommand("erase"));
    if (job.steps.blankCheck)
        steps.push_back(FindCommand("blank"));
    if (job.steps.write == JobWrite::Write)
        steps.push_back(FindCommand("write"));
    else if (job.steps.write == JobWrite::Program)
        steps.push_back(FindCommand("program"));
    if (job.steps.verify)
        steps.push_back(FindCommand("verify"));
    return steps;
}

ChipRecord GateRecord(const LoadedJob &job) {
    ChipRecord rec = JobRecord(job);
    rec.steps = "gate=failed";
    rec.exitCode = ExitFailure;
    return rec;
}

ChipRecord StoppedMemberRecord(const LoadedJob &job, const std::string &port, bool touched) {
    ChipRecord rec = JobRecord(job);
    rec.port = port;
    for (const CommandEntry *step : JobStepCommands(job.job))
        rec.steps += std::string(rec.steps.empty() ? "" : " ") + StepName(*step) +
                     (touched ? "=stopped" : "=not-run");
    rec.exitCode = ExitLinkFault;
    return rec;
}

ChipRun RunJobChip(const LoadedJob &job, const DeviceRunContext &link, const std::string &port,
                   DeviceUi &ui, ProductionLog &log) {
    const ProductionJob &j = job.job;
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
    o.imageLoaded = true;

    ChipRun run;
    std::string error;
    bool noNumber = false; // the log did not hand out this chip's number
    auto ready = [&](PortResult &r) {
        if (ProgrammerModel != j.model) {
            r = Fail(r, ExitFailure,
                     "the job is for the Quorvel-" + std::to_string(j.model) +
                         "; the programmer on " + port + " is a Quorvel-" +
                         std::to_string(ProgrammerModel));
            return;
        }
        // This chip's own image: the data as loaded, with its number in place.
        std::vector<uint8_t> chip = job.span;
        if (j.serial) {
            uint64_t number = 0;
            if (!log.TakeSerial(j.name, j.serial->first, j.serial->step, number, error)) {
                noNumber = true;
                r = Fail(r, ExitFailure, "production log: " + error);
                return;
            }
            run.serial = number;
            if (link.gangMember)
                AnnounceMemberSerial(number);
            if (!PutSerial(*j.serial, number, job.range.bufferStart, chip, error)) {
                r = Fail(r, ExitFailure, error);
                return;
            }
        }
        std::copy(chip.begin(), chip.end(), ImageBuffer + job.range.bufferStart);
        // The programmer's buffer holds the last chip's number.
        ImageChanged = 1;
    };
    std::vector<const CommandEntry *> steps = JobStepCommands(j);
    std::vector<int> exits;
    run.result = RunStepsOnPort(steps, o, port, ui, ready, exits);
    run.lastCommandId = steps[exits.empty() ? 0 : exits.size() - 1]->commandId;
    for (std::size_t i = 0; i < steps.size(); ++i)
        run.steps += std::string(i ? " " : "") + StepName(*steps[i]) + "=" +
                     (i >= exits.size()         ? "not-run"
                      : exits[i] == ExitSuccess ? "ok"
                                                : "failed");
    DoneChip done;
    done.log = log.Shown();
    done.counter = run.serial ? j.name : "";
    done.outcome = run.result.exit == ExitSuccess ? SerialOutcome::Used : SerialOutcome::Spoiled;
    ChipRecord &rec = done.record;
    rec = JobRecord(job);
    rec.port = port;
    if (run.result.linked) {
        rec.model = ModelName;
        rec.firmware = RomVersion;
    }
    rec.serial = run.serial;
    rec.steps = run.steps;
    rec.bytes = run.result.bytes;
    rec.seconds = run.result.seconds;
    rec.exitCode = run.result.exit;
    RecordOrKeep(log, JournalPath(job.path), done, noNumber, run);
    return run;
}
