// One chip of a production job at a station.
#include "station/job_chip.h"

#include <algorithm>

#include "buffer/image_buffer.h"
#include "logbook/log_journal.h"
#include "operations/frame/operation_worker.h"
#include "platform/run_console.h"
#include "station/exit_codes.h"

namespace {
// The chip into the log; when the log does not take it, into the journal, and when the log
// answers, whatever waited in the journal goes after it.
void RecordOrKeep(ProductionLog &log, const std::string &journal, const DoneChip &done,
                  bool logJustFailed, ChipSettled &settled) {
    std::string error;
    if (logJustFailed) {
        // The log failed this chip's number a moment ago: its refusal is not worth a second wait
        // for the same log, and it waits in the journal with the rest.
        std::string kept;
        // `settled.journaled` stays empty on this path even when the journal takes the chip; only
        // a failure to keep it is reported.
        if (!KeepInJournal(journal, done, kept))
            settled.logError = "the refusal cannot be kept: " + kept;
        return;
    }
    if (WriteDoneChip(log, done, error)) {
        std::size_t written = 0;
        std::string unused;
        // This chip is already in the log here, so what becomes of the older journal entries is
        // not reported in `settled`.
        WriteJournalToLog(journal, log, done.log, written, unused);
        return;
    }
    std::string kept;
    if (KeepInJournal(journal, done, kept))
        settled.journaled = error + "; the chip's record is kept in " + journal +
                            " and written to the log when it answers again";
    else
        settled.logError = error + "; nor can it be kept: " + kept;
}
} // namespace

// Refused and None leave the switch and share ExitFailure with any value that has no case.
int OutcomeExitCode(OperationOutcome outcome) {
    switch (outcome) {
    case OperationOutcome::Succeeded:
        return ExitSuccess;
    case OperationOutcome::ChipFault:
        return ExitChipFault;
    case OperationOutcome::LinkFault:
        return ExitLinkFault;
    case OperationOutcome::Cancelled:
        return ExitCancelled;
    case OperationOutcome::Refused:
    case OperationOutcome::None:
        break;
    }
    return ExitFailure;
}

std::string StationName() {
    return HostName();
}

// The time is that of the call, so a settled chip carries the moment its steps were over. Callers
// fill in the port, steps and exit code themselves.
ChipRecord JobChipRecord(const LoadedJob &job) {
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

// SettleChip pairs this list with the exit codes by index, so whoever runs the steps must keep
// this order. Write and program exclude each other.
std::vector<JobStep> JobStepsInOrder(const ProductionJob &job) {
    std::vector<JobStep> steps;
    if (job.steps.erase)
        steps.push_back({"erase", CommandErase});
    if (job.steps.blankCheck)
        steps.push_back({"blank", CommandBlankCheck});
    if (job.steps.write == JobWrite::Write)
        steps.push_back({"write", CommandWrite});
    else if (job.steps.write == JobWrite::Program)
        steps.push_back({"program", CommandProgram});
    if (job.steps.verify)
        steps.push_back({"verify", CommandCompare});
    return steps;
}

// The model is compared before a number is taken, so a job on the wrong programmer uses none up.
// `exit` starts as ExitFailure so that each early return carries it.
bool PrepareChip(const LoadedJob &job, const std::string &port, int connectedModel,
                 ProductionLog &log, ChipNumber &number, int &exit, std::string &error) {
    const ProductionJob &j = job.job;
    exit = ExitFailure;
    if (connectedModel != j.model) {
        error = "the job is for the Quorvel-" + std::to_string(j.model) + "; the programmer on " +
                port + " is a Quorvel-" + std::to_string(connectedModel);
        return false;
    }
    // This chip's own image: the data as loaded, with its number in place.
    std::vector<uint8_t> chip = job.span;
    if (j.serial) {
        uint64_t taken = 0;
        std::string why;
        if (!log.TakeSerial(j.name, j.serial->first, j.serial->step, taken, why)) {
            // Makes SettleChip send this chip's record straight to the journal.
            number.noNumber = true;
            error = "production log: " + why;
            return false;
        }
        // Stored before the number goes into the image: if PutSerial fails, SettleChip still knows
        // which number was taken and can settle it.
        number.serial = taken;
        if (!PutSerial(*j.serial, taken, job.range.bufferStart, chip, error))
            return false;
    }
    // The shared buffer is written only once the number is in place, so a refused chip leaves it
    // as it was.
    std::copy(chip.begin(), chip.end(), ImageBuffer + job.range.bufferStart);
    // The programmer's buffer holds the last chip's number.
    ImageChanged = 1;
    exit = ExitSuccess;
    return true;
}

ChipSettled SettleChip(const LoadedJob &job, const std::string &port, ProductionLog &log,
                       const ChipNumber &number, const ChipStepsResult &steps) {
    ChipSettled settled;
    const std::vector<JobStep> all = JobStepsInOrder(job.job);
    // With steps erase, program, verify and exits {0, 3}, index 0 gives "ok", index 1 "failed",
    // and index 2, past the end of `exits`, "not-run".
    for (std::size_t i = 0; i < all.size(); ++i)
        settled.steps += std::string(i ? " " : "") + all[i].name + "=" +
                         (i >= steps.exits.size()         ? "not-run"
                          : steps.exits[i] == ExitSuccess ? "ok"
                                                          : "failed");
    DoneChip done;
    done.log = log.Shown();
    done.counter = number.serial ? job.job.name : "";
    // `steps.exit` alone decides, not the list of exits. It defaults to 0, so a failure before the
    // first step must be put there by the caller, or the number counts as used.
    done.outcome = steps.exit == ExitSuccess ? SerialOutcome::Used : SerialOutcome::Spoiled;
    ChipRecord &rec = done.record;
    rec = JobChipRecord(job);
    rec.port = port;
    // Without an answer from the programmer the record keeps the job's model.
    if (steps.linked) {
        rec.model = steps.model;
        rec.firmware = steps.firmware;
    }
    rec.serial = number.serial;
    rec.steps = settled.steps;
    rec.bytes = steps.bytes;
    rec.seconds = steps.seconds;
    rec.exitCode = steps.exit;
    RecordOrKeep(log, JournalPath(job.path), done, number.noNumber, settled);
    return settled;
}

ChipRecord GateRecord(const LoadedJob &job) {
    ChipRecord rec = JobChipRecord(job);
    rec.steps = "gate=failed";
    rec.exitCode = ExitFailure;
    return rec;
}

ChipRecord StoppedMemberRecord(const LoadedJob &job, const std::string &port, bool touched) {
    ChipRecord rec = JobChipRecord(job);
    rec.port = port;
    // For a job of erase and verify this builds "erase=stopped verify=stopped", or "erase=not-run
    // verify=not-run" when the chip was not touched; the exit code is the same in both cases.
    for (const JobStep &step : JobStepsInOrder(job.job))
        rec.steps += std::string(rec.steps.empty() ? "" : " ") + step.name +
                     (touched ? "=stopped" : "=not-run");
    rec.exitCode = ExitLinkFault;
    return rec;
}
