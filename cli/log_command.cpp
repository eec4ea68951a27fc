// qvprog log: reads a job's chips and serial numbers from its production log and prints the yield
// per device, the numbers used, spoiled and unsettled, and every chip, as text, CSV or JSON.
#include "cli/log_command.h"

#include <cstdio>

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/option_parser.h"
#include "cli/station_settings.h"
#include "jobs/job_checks.h"
#include "jobs/job_file.h"
#include "logbook/log_journal.h"
#include "logbook/log_report.h"
#include "logbook/production_log.h"
#include "platform/data_file.h"

namespace {

// Reports on one job's production log, whose place and job name come from a JOB file or from --log
// with --job. The options are read and checked first, then the log is opened as an existing one,
// its records and serial numbers are fetched into a LogReport, and that is rendered in the chosen
// format. Chips still waiting in the job file's journal are gathered before the log is opened, so
// they can be shown even when the log cannot be read.
bool LogFileExists(const std::string &path) {
    return PathExists(path);
}

// The chips of `job` that wait in the journal for the log, as lines to show; "" when none wait.
std::string JournalText(const std::string &journal, const std::string &job) {
    std::vector<DoneChip> chips;
    // Lines that cannot be read belong to no known job, so they are counted for the whole journal,
    // not for this job.
    std::size_t unreadable = 0;
    std::string error;
    if (!ReadJournal(journal, chips, unreadable, error)) {
        // A journal that cannot be read becomes text too, so the report itself still goes ahead.
        return "Journal: " + error + "\n";
    }
    std::string lines;
    std::size_t count = 0;
    for (const DoneChip &c : chips) {
        if (c.record.job != job) {
            continue;
        }
        ++count;
        const ChipRecord &r = c.record;
        // A chip without a serial number shows "-", which keeps it apart from a chip with serial
        // 0.
        lines += "  " + r.time + "  " + r.station + "  " + r.port + "  serial " +
                 (r.serial ? std::to_string(*r.serial) : std::string("-")) + "  exit " +
                 std::to_string(r.exitCode) + "  " + r.steps + "\n";
    }
    if (count == 0 && unreadable == 0) {
        return "";
    }
    // With one waiting chip and two unreadable lines this reads "1 chip (and 2 lines that are no
    // chip)"; with none waiting but an unreadable line it says "0 chips".
    std::string text = "Waiting in " + journal + " for the log: " + std::to_string(count) +
                       " chip" + (count == 1 ? "" : "s");
    if (unreadable > 0) {
        text += " (and " + std::to_string(unreadable) + " line" + (unreadable == 1 ? "" : "s") +
                " that are no chip)";
    }
    return text + "\n" + lines;
}

} // namespace

int RunLogCommand(const CommandEntry &command, const std::vector<std::string> &args) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    auto usage = [&](const std::string &text) { return UsageError(command.name, text); };
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error)) {
        return usage(error);
    }
    std::string where, name, since, journal;
    bool csv = false, json = false, givenHere = false, otherTables = false;
    for (const ParsedOption &o : options) {
        if (o.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
        if (o.name == "other-tables") {
            otherTables = true;
        } else if (o.name == "log") {
            where = o.value;
            // Kept apart from `where`, which a job file may also fill: the log access below
            // depends on whether the place was typed on the command line.
            givenHere = true;
        } else if (o.name == "job") {
            name = o.value;
        } else if (o.name == "since") {
            // `since` receives the normalized form, which the record query and SerialsSince both
            // use.
            if (!NormalizeSince(o.value, since)) {
                return usage("--since '" + o.value +
                             "' is not a date YYYY-MM-DD or a time YYYY-MM-DDTHH:MM[:SS]");
            }
        } else if (o.name == "csv") {
            csv = true;
        } else if (o.name == "json") {
            json = true;
        }
    }
    if (csv && json) {
        return usage("--csv and --json do not go together");
    }
    if (operands.size() > 1) {
        return usage("one JOB at most");
    }
    if (operands.size() == 1) {
        // The job file brings its own name, so a second one from --job could contradict it.
        if (!name.empty()) {
            return usage("--job names a job only where no JOB file is given");
        }
        const std::string &jobPath = operands[0];
        std::string text, why;
        if (!ReadJobFileText(jobPath, text, why)) {
            return ErrorExit(ExitFailure, "cannot read the job file " + jobPath + ": " + why);
        }
        const JobRead read = ReadJobText(text, jobPath);
        if (!read.errors.empty()) {
            for (const JobError &e : read.errors) {
                std::fprintf(stderr, "qvprog log: %s\n", JobErrorText(e).c_str());
            }
            return ExitUsage;
        }
        name = read.job.name;
        // The journal is found from the job file's path; with --log and --job alone it stays empty
        // and no waiting chips are looked up.
        journal = JournalPath(jobPath);
        if (where.empty()) {
            where = JobLogLocation(jobPath, read.job);
        }
    } else if (where.empty() || name.empty()) {
        return usage("give a JOB file, or --log WHERE and --job NAME");
    }

    // Reading a log never makes one: a mistyped path is said as such.
    if (!IsServerLog(where) && !LogFileExists(where)) {
        return ErrorExit(ExitFailure, "no production log at " + where);
    }
    const std::string waiting = journal.empty() ? "" : JournalText(journal, name);
    const StationSettings station = ReadStationSettings();
    const LogAccess access = StationLogAccess(station, where, givenHere);
    std::unique_ptr<ProductionLog> log =
        OpenProductionLog(where, error, LogOpening::Existing, access);
    // The hint is sought only after a failed open, while `error` still holds the reason it is
    // added to.
    const std::string hint = log ? "" : UntrustedServerHint(station, where, access);
    if (!hint.empty()) {
        error += "\n" + hint;
    }
    // Someone else's database is not read as ours by a mistyped --log unless told.
    std::vector<std::string> others;
    if (log && !otherTables && log->OtherTables(others, error) && !others.empty()) {
        return ErrorExit(ExitFailure, ShownLogLocation(where) + " holds tables that are not a "
                                                                "production log's; --other-tables "
                                                                "reads its log all the same");
    }
    // The calls short-circuit, so `error` keeps the text of the step that failed: the open, the
    // records or the serials.
    LogReport report{name, since, {}, {}};
    if (!log || !log->Records(name, since, report.records, error) ||
        !log->Serials(name, report.serials, error)) {
        std::fputs(waiting.c_str(), stderr);
        return ErrorExit(ExitFailure, WithoutLogPassword(error, where));
    }
    // Serials takes no time limit, unlike Records, so the numbers are narrowed here to the same
    // period.
    report.serials = SerialsSince(report.serials, since);
    // Waiting chips join the text report only; in CSV or JSON they would break the format for a
    // program reading standard output, so they go to standard error.
    const std::string out = csv    ? ReportCsv(report)
                            : json ? ReportJson(report)
                                   : ReportText(report) + waiting;
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (csv || json) {
        std::fputs(waiting.c_str(), stderr);
    }
    return ExitSuccess;
}
