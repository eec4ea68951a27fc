// qvprog log: reads a job's chips and serial numbers from its production log and prints the yield
// per device, the numbers used, spoiled and unsettled, and every chip, as text, CSV or JSON.
#include "cli/log_command.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/option_parser.h"
#include "jobs/job_checks.h"
#include "jobs/job_file.h"
#include "logbook/log_report.h"
#include "logbook/production_log.h"
#include "platform/data_file.h"

namespace {

bool ReadText(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

bool LogFileExists(const std::string &path) {
    return PathExists(path);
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
    std::string where, name, since;
    bool csv = false, json = false, otherTables = false;
    for (const ParsedOption &o : options) {
        if (o.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
        if (o.name == "other-tables") {
            otherTables = true;
        } else if (o.name == "log") {
            where = o.value;
        } else if (o.name == "job") {
            name = o.value;
        } else if (o.name == "since") {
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
        if (!name.empty()) {
            return usage("--job names a job only where no JOB file is given");
        }
        const std::string &jobPath = operands[0];
        std::string text;
        if (!ReadText(jobPath, text)) {
            return ErrorExit(ExitFailure, "cannot read the job file " + jobPath);
        }
        const JobRead read = ReadJobText(text, jobPath);
        if (!read.errors.empty()) {
            for (const JobError &e : read.errors) {
                std::fprintf(stderr, "qvprog log: %s\n", JobErrorText(e).c_str());
            }
            return ExitUsage;
        }
        name = read.job.name;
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
    std::unique_ptr<ProductionLog> log = OpenProductionLog(where, error, LogOpening::Existing);
    // Someone else's database is not read as ours by a mistyped --log unless told.
    std::vector<std::string> others;
    if (log && !otherTables && log->OtherTables(others, error) && !others.empty()) {
        return ErrorExit(ExitFailure, ShownLogLocation(where) + " holds tables that are not a "
                                                                "production log's; --other-tables "
                                                                "reads its log all the same");
    }
    LogReport report{name, since, {}, {}};
    if (!log || !log->Records(name, since, report.records, error) ||
        !log->Serials(name, report.serials, error)) {
        return ErrorExit(ExitFailure, error);
    }
    const std::string out = csv    ? ReportCsv(report)
                            : json ? ReportJson(report)
                                   : ReportText(report);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return ExitSuccess;
}
