// The log a run of a job uses: opened without ever being made, and checked to be the job's own.
#include "station/run_log.h"

#include <filesystem>

#include "station/exit_codes.h"

std::string NewLogCommand(const std::string &jobPath) {
    return "\"qvprog job new-log " + jobPath + "\"";
}
std::string AdoptCommand(const std::string &jobPath) {
    return "\"qvprog job adopt-log " + jobPath + " --log WHERE\"";
}

std::string RestartText(const ProductionJob &job) {
    if (!job.serial)
        return "the job gives no serial numbers";
    // The restart is at the rule's first number, not at the last one used: a job "boot" with first
    // 100 reads serial counter "boot" starts again at 100.
    return "serial counter \"" + job.name + "\" starts again at " +
           std::to_string(job.serial->first) +
           ": numbers the job handed out from another log can be handed out again";
}

std::string LogProblemText(const std::string &where, const std::string &error) {
    // The backends' messages begin with the log's location already.
    const std::string shown = ShownLogLocation(where);
    // The password comes out before the prefix test, because the error is compared with the shown
    // form of the location. With LOG as that form, "LOG: locked" is kept as it is, while a bare
    // "locked" becomes "LOG: locked".
    const std::string said = WithoutLogPassword(error, where);
    return "production log " + (said.rfind(shown + ": ", 0) == 0 ? said : shown + ": " + said);
}

// On success the caller owns an open log through `log`; on every failure `log` is empty, so a log
// that failed the identity check cannot be written to by mistake. `message` is set only on
// failure.
int OpenRunLog(const LoadedJob &job, const std::string &where, const LogAccess &access,
               const std::string &openHint, std::unique_ptr<ProductionLog> &log,
               std::string &message) {
    const std::string shown = ShownLogLocation(where);
    const std::string head = "production log " + shown + ": ";
    const std::string &expected = job.job.logId;
    std::string error;
    log = OpenProductionLog(where, error, LogOpening::Existing, access);
    if (!log) {
        // Only a log kept as a file can be looked for on disk, and only where this build has
        // production logs at all; otherwise the backend's own error is shown, followed by
        // `openHint`.
        if (ProductionLogsAvailable() && !IsServerLog(where) &&
            !std::filesystem::exists(std::filesystem::path(where))) {
            message = head + "missing; the job expects " +
                      (expected.empty() ? "a log" : "log " + expected) +
                      " there, and a new one would hand out its numbers again. Nothing was sent "
                      "to any programmer. A log moved on purpose is taken up by " +
                      AdoptCommand(job.path) + "; " + NewLogCommand(job.path) +
                      " starts a new log (" + RestartText(job.job) + ")";
        } else {
            message = LogProblemText(where, error) + (openHint.empty() ? "" : "\n" + openHint);
        }
        return ExitFailure;
    }
    LogIdentity found;
    if (!log->Identity(found, error)) {
        message = LogProblemText(where, error);
        log.reset();
        return ExitFailure;
    }
    // An empty text means the identities agree; anything else says how they differ and completes
    // the sentence begun by `head`.
    const std::string problem = LogIdentityProblem(expected, found, shown);
    if (!problem.empty()) {
        message = head + problem + ". Nothing was sent to any programmer.";
        log.reset();
        return ExitFailure;
    }
    return ExitSuccess;
}
