// The job's log: checked before any port, made with the job, and tied again on purpose only.
#include "cli/job_log.h"

#include <filesystem>

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/job_commands.h"
#include "cli/option_parser.h"
#include "cli/station_settings.h"
#include "station/run_log.h"
#include "jobs/job_checks.h"
#include "jobs/job_log_entries.h"
#include "platform/data_file.h"

namespace {
// The job's text and what it says; false with the exit code and message.
bool ReadJob(const std::string &path, std::string &text, JobRead &read, int &exit,
             std::string &message) {
    std::string why;
    if (!ReadJobFileText(path, text, why)) {
        exit = ExitFailure;
        message = "cannot read the job file '" + path + "': " + why;
        return false;
    }
    // Only the text is checked, not the device or the presence of the data file, since CheckJob is
    // not called. A job whose data file is elsewhere at the moment can still be tied to a log.
    read = ReadJobText(text, path);
    for (const JobError &e : read.errors)
        message += (message.empty() ? "" : "\n") + JobErrorText(e);
    // Set even when there are no errors, so `exit` means something only when the result is false.
    exit = ExitUsage;
    return read.errors.empty();
}

// new-log and adopt-log take --log only; "" when the options are theirs.
std::string ForeignOption(const std::vector<ParsedOption> &options) {
    // --quiet and --other-tables pass here too; JobNewLog looks for the latter itself.
    for (const ParsedOption &p : options)
        if (p.name != "log" && p.name != "quiet" && p.name != "other-tables")
            return "option --" + p.name + " is not one of job new-log's or adopt-log's";
    return "";
}

// The log a sub-command works on: --log (kept in the job as job new keeps it) or the job's.
std::string LogFromOptions(const std::vector<ParsedOption> &options, const std::string &jobPath,
                           JobRead &read, std::optional<std::string> &whereKey) {
    // URLs and server logs are kept as given, a file path is rewritten from the job's folder. The
    // value also goes into read.job.log, so that JobLogLocation resolves it just as it does a log
    // the job names itself. Without --log, `whereKey` stays empty and no new location is written.
    // Given twice, the last --log counts.
    for (const ParsedOption &p : options)
        if (p.name == "log") {
            whereKey = IsLocationUrl(p.value) || IsServerLog(p.value)
                           ? p.value
                           : PathFromJob(jobPath, p.value);
            read.job.log = *whereKey;
        }
    return JobLogLocation(jobPath, read.job);
}

// What new-log and adopt-log work on: the job as read, and the log named for it.
struct TieRequest {
    // `text` is the job file as read, which WriteTiedJob edits. `where` is the location to open,
    // `shown` the form of it for messages, which leaves out a password.
    std::string jobPath, text, where, shown;
    JobRead read;
    std::optional<std::string> whereKey; // Where= to write, when --log was given
    LogAccess access;                    // a password for --log, or for a server the station trusts
};

// Reads the request from the command line and the job; the exit code when the command ends here.
std::optional<int> ReadTieRequest(const CommandEntry &command,
                                  const std::vector<ParsedOption> &options,
                                  const std::vector<std::string> &operands, TieRequest &r) {
    if (operands.size() != 2)
        return UsageError(command.name,
                          operands.size() < 2 ? "JOB is needed" : "too many operands");
    if (std::string foreign = ForeignOption(options); !foreign.empty())
        return UsageError(command.name, foreign);
    r.jobPath = operands[1];
    std::string message;
    int exit = ExitSuccess;
    if (!ReadJob(r.jobPath, r.text, r.read, exit, message))
        return ErrorExit(exit, message);
    r.where = LogFromOptions(options, r.jobPath, r.read, r.whereKey);
    r.shown = ShownLogLocation(r.where);
    // The last argument is true only when --log was on this command line; a location taken from
    // the job file does not count as chosen here.
    r.access = StationLogAccess(ReadStationSettings(), r.where, r.whereKey.has_value());
    // No value means that `r` is filled and the command goes on. A value is the exit code of a
    // fault that has already been reported.
    return std::nullopt;
}

// Called only once the log has been opened and has given its identity, so a log that does not open
// leaves the job file as it was.
int WriteTiedJob(const std::string &jobPath, const std::string &text, const std::string &id,
                 const std::optional<std::string> &whereKey) {
    if (!ReplaceFileWith(jobPath, WithLogEntries(text, id, whereKey)))
        return ErrorExit(ExitFailure, "cannot write the job '" + jobPath + "'");
    return ExitSuccess;
}
} // namespace

bool TieNewJobToLog(const std::string &where, const LogAccess &access, bool amongOtherTables,
                    ProductionJob &job, std::string &note, std::string &error) {
    const std::string shown = ShownLogLocation(where);
    // Has to be asked before the open below, which makes a missing log; afterwards the file would
    // be there in either case. A server log counts as existing, so its note never says "new".
    const bool existed =
        IsServerLog(where) || std::filesystem::exists(std::filesystem::path(where));
    std::unique_ptr<ProductionLog> log = OpenProductionLog(
        where, error,
        amongOtherTables ? LogOpening::MakeAmongOtherTables : LogOpening::MakeIfMissing, access);
    LogIdentity found;
    // An open log is not enough: without its identity the job could not say which log its numbers
    // come from.
    if (!log || !log->Identity(found, error)) {
        error = LogProblemText(where, error);
        return false;
    }
    if (found.id.empty()) {
        // A log of an older qvprog where the new job's log is: the job is written to it on purpose.
        if (!log->Adopt(found, error)) {
            error = LogProblemText(where, error);
            return false;
        }
        note = "production log " + shown + " (made by an older qvprog) is now log " + found.id;
    } else if (std::string problem = LogIdentityProblem(found.id, found, shown); !problem.empty()) {
        error = "production log " + problem;
        return false;
    } else {
        note = std::string(existed ? "production log " : "new production log ") + shown + " (log " +
               found.id + ")";
    }
    // Set only at the end, so a failure on the way leaves the job without a new identity.
    job.logId = found.id;
    return true;
}

// Makes a log only where none is found, then records its identity in the job. The log has to come
// first, because the identity written into the job is read from it.
int JobNewLog(const CommandEntry &command, const std::vector<ParsedOption> &options,
              const std::vector<std::string> &operands) {
    TieRequest r;
    if (std::optional<int> ended = ReadTieRequest(command, options, operands, r))
        return *ended;
    std::string error;
    // A server has no file to look for, so the test is an open that creates nothing: if it
    // succeeds, a log is there and the command stops. If it fails, for whatever reason, the open
    // below tries again and reports its own error.
    if (IsServerLog(r.where)) {
        if (OpenProductionLog(r.where, error, LogOpening::Existing, r.access))
            return ErrorExit(ExitFailure, r.shown + " holds a production log already; " +
                                              AdoptCommand(r.jobPath) + " takes it up");
    } else if (std::filesystem::exists(std::filesystem::path(r.where))) {
        return ErrorExit(ExitFailure, r.where + " exists: a new log is not made over it; " +
                                          AdoptCommand(r.jobPath) +
                                          " takes it up, or move it away first");
    }
    bool amongOthers = false;
    for (const ParsedOption &p : options)
        amongOthers = amongOthers || p.name == "other-tables";
    std::unique_ptr<ProductionLog> log = OpenProductionLog(
        r.where, error, amongOthers ? LogOpening::MakeAmongOtherTables : LogOpening::MakeIfMissing,
        r.access);
    LogIdentity made;
    if (!log || !log->Identity(made, error))
        return ErrorExit(ExitFailure, LogProblemText(r.where, error));
    // The job's text as first read goes in here, together with the new log's identity and, after
    // --log, its location.
    if (int written = WriteTiedJob(r.jobPath, r.text, made.id, r.whereKey); written != ExitSuccess)
        return written;
    std::printf("job '%s': new production log %s (log %s); %s\n", r.read.job.name.c_str(),
                r.shown.c_str(), made.id.c_str(), RestartText(r.read.job).c_str());
    return ExitSuccess;
}

int JobAdoptLog(const CommandEntry &command, const std::vector<ParsedOption> &options,
                const std::vector<std::string> &operands) {
    TieRequest r;
    if (std::optional<int> ended = ReadTieRequest(command, options, operands, r))
        return *ended;
    std::string error;
    // Opens an existing log only, so a mistyped --log is an error and does not leave an empty log
    // behind.
    std::unique_ptr<ProductionLog> log =
        OpenProductionLog(r.where, error, LogOpening::Existing, r.access);
    // `before` is read ahead of Adopt and keeps what the log said of its place until then; the
    // warning about a copy at the end needs it. `after` has the identity that goes into the job.
    LogIdentity before, after;
    if (!log || !log->Identity(before, error) || !log->Adopt(after, error))
        return ErrorExit(ExitFailure, LogProblemText(r.where, error));
    std::vector<SerialEntry> serials;
    // Read before the job file is written, so a log whose numbers cannot be read leaves the job
    // file unchanged.
    if (r.read.job.serial && !log->Serials(r.read.job.name, serials, error))
        return ErrorExit(ExitFailure, LogProblemText(r.where, error));
    if (int written = WriteTiedJob(r.jobPath, r.text, after.id, r.whereKey); written != ExitSuccess)
        return written;
    std::printf("job '%s' takes its numbers from log %s at %s\n", r.read.job.name.c_str(),
                after.id.c_str(), r.shown.c_str());
    if (r.read.job.serial) {
        // Counts on from the last entry: after 120 with a step of 5 the next is 125. A log without
        // numbers for this job's name starts at the rule's first number.
        const std::uint64_t next = serials.empty()
                                       ? r.read.job.serial->first
                                       : serials.back().number + r.read.job.serial->step;
        std::printf("serial counter \"%s\" goes on: %zu number%s taken, the next is %llu\n",
                    r.read.job.name.c_str(), serials.size(), serials.size() == 1 ? "" : "s",
                    static_cast<unsigned long long>(next));
    }
    // Said only when the job moves from one recorded log to another. A job that had none, or
    // already had this one, has no other counter to mention.
    if (!r.read.job.logId.empty() && r.read.job.logId != after.id)
        std::printf("the job took its numbers from log %s before; that log's counter is left as it "
                    "is\n",
                    r.read.job.logId.c_str());
    // Judged by what the log said before it was adopted. A copy holds the same taken numbers as
    // its original: with 120 the last in both and a step of 1, each would give out 121.
    if (!before.place.empty() && before.placeFile != before.homeFile)
        std::printf("%s was a copy of the log at %s: if that one is still run, both hand out the "
                    "same numbers; run one of them only\n",
                    r.shown.c_str(), before.home.c_str());
    return ExitSuccess;
}
