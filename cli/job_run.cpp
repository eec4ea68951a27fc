// qvprog run JOB: the job loaded and its gate checked, then one chip per port, round after round
// with --repeat, each recorded in the production log.
#include <cstdio>

#include "cli/command_table.h"
#include "cli/device_options.h"
#include "cli/exit_codes.h"
#include "cli/gang_run.h"
#include "cli/job_chip.h"
#include "cli/job_commands.h"
#include "cli/job_load.h"
#include "cli/job_log.h"
#include "cli/job_prerun.h"
#include "cli/member_beat.h"
#include "cli/option_parser.h"
#include "cli/station_settings.h"
#include "cli/terminal_text.h"
#include "link/port_setup.h"
#include "logbook/log_journal.h"
#include "platform/console.h"
#include "platform/run_console.h"
#include "platform/self_copies.h"
#include "platform/ui.h"

namespace {
struct RunOptions {
    DeviceRunContext link;
    std::string job;
    std::string log;
    bool logGivenHere = false; // --log on this command line: the station chose it
    bool logFromParent = false;
    bool repeat = false;
};

// What a gang's parent hands each member: whether the station approved a password for the log,
// then the log's location, which may hold a password and so stays off the command line.
std::string HandedLog(const std::string &where, const LogAccess &access) {
    return std::string(access.passwordAllowed ? "trusted" : "untrusted") + "\n" + where;
}

bool ReadHandedLog(RunOptions &o, LogAccess &access) {
    std::string text;
    if (!ReadHandedText(text))
        return false;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos)
        return false;
    const std::string trust = text.substr(0, end);
    if (trust != "trusted" && trust != "untrusted")
        return false;
    access.passwordAllowed = trust == "trusted";
    o.log = text.substr(end + 1);
    return !o.log.empty();
}

// True for Enter (or any other answer); false for q, the end of the input or Ctrl-C.
bool AskForNextChip(bool gang) {
    // The prompt goes to stderr, so standard output carries results only.
    std::fprintf(stderr, "Put the next chip%s in and press Enter, or q and Enter to stop: ",
                 gang ? "s" : "");
    std::fflush(stderr);
    std::string line;
    if (!ReadOperatorLine(line)) {
        std::fputs("\n", stderr);
        return false;
    }
    // Blanks around the answer are dropped, so " q " stops too; a line of blanks counts as Enter.
    std::size_t first = line.find_first_not_of(" \t");
    std::size_t last = line.find_last_not_of(" \t");
    std::string answer = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    return answer != "q" && answer != "Q";
}

// Puts the job's fields straight after the opening brace: {"port":"A"} becomes
// {"job":"x","serial":7,"steps":"...","port":"A"}. The added text ends in a comma, so json must be
// an object with at least one member. A chip without a number gets null.
std::string WithJobFields(const std::string &json, const LoadedJob &job, const ChipRun &chip) {
    std::string fields = "\"job\":" + JsonString(job.job.name) +
                         ",\"serial\":" + (chip.serial ? std::to_string(*chip.serial) : "null") +
                         ",\"steps\":" + JsonString(chip.steps) + ",";
    return "{" + fields + json.substr(1);
}

// Whether a chip's steps ("erase=ok program=not-run") show that any of them ran: a run none of
// whose steps ran was refused before the chip was touched and is no chip of the yield.
bool StepsTouchedChip(const std::string &steps) {
    std::size_t at = 0;
    while ((at = steps.find('=', at)) != std::string::npos) {
        ++at;
        if (steps.compare(at, 7, "not-run") != 0)
            return true;
    }
    return false;
}

// The steps a gang member's JSON result gives; "" when it gives none.
std::string MemberSteps(const std::string &json) {
    const std::string key = "\"steps\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t end = json.find('"', at + key.size());
    return end == std::string::npos ? "" : json.substr(at + key.size(), end - at - key.size());
}

// One chip on the one port of this process; prints its result; its exit code. `touched` tells
// whether any of the job's steps ran.
int RunChipHere(const LoadedJob &job, const RunOptions &o, ProductionLog &log,
                bool *touched = nullptr) {
    const std::string &port = o.link.ports.front();
    const DeviceRunContext &l = o.link;
    ProgressStyle style = l.quiet || l.gangMember ? ProgressStyle::None
                          : IsTerminal(stderr)    ? ProgressStyle::Bar
                                                  : ProgressStyle::Lines;
    DeviceUi ui(style, l.yes, l.gangMember ? port + ": " : "");
    ChipRun chip = RunJobChip(job, l, port, ui, log);
    if (touched != nullptr)
        *touched = StepsTouchedChip(chip.steps);
    CloseProgrammerPort();
    SetUi(nullptr);
    PortResult &r = chip.result;
    r.notes = ui.Notes();
    if (r.exit != ExitSuccess && r.message.empty() && !r.notes.empty())
        r.message = r.exit == ExitLinkFault ? r.notes.front() : r.notes.back();
    if (!chip.journaled.empty())
        std::fprintf(stderr, "qvprog: %s: production log: %s\n", port.c_str(),
                     chip.journaled.c_str());
    if (!chip.logError.empty()) {
        std::fprintf(stderr, "qvprog: %s: production log: %s\n", VisibleText(port).c_str(),
                     VisibleText(chip.logError).c_str());
        if (r.exit == ExitSuccess)
            r = Fail(r, ExitFailure,
                     "the chip is good, but the production log could not record it");
    }
    if (!l.quiet)
        for (const std::string &note : r.notes)
            if (r.message.empty() || note.rfind(r.message, 0) != 0)
                std::fprintf(stderr, "qvprog: %s: %s\n", VisibleText(port).c_str(),
                             VisibleText(Cp932ToUtf8(OneLine(note))).c_str());
    std::string line = HumanResult("run", chip.lastCommandId, port, r);
    if (chip.serial) {
        std::size_t end = line.find('\n');
        line.insert(end == std::string::npos ? line.size() : end,
                    ", serial " + SerialText(*job.job.serial, *chip.serial));
    }
    // The job's name and prefix, the port and the programmer's texts reach a terminal.
    line = VisibleLines(line);
    std::string json = WithJobFields(JsonResult("run", port, r), job, chip);
    if (l.gangMember)
        std::printf("%s\n%s\n", json.c_str(), line.c_str());
    else
        std::printf("%s\n", (l.json ? json : line).c_str());
    std::fflush(stdout);
    return r.exit;
}

std::vector<std::string> MemberArgs(const RunOptions &o, const std::string &port) {
    std::vector<std::string> a = {"run", "--port=" + port, "--gang-member", "--log-from-parent",
                                  "--speed=" + std::to_string(o.link.speed)};
    if (o.link.highSpeed)
        a.push_back("--high-speed");
    if (o.link.yes)
        a.push_back("--yes");
    if (o.link.replyTimeoutMs)
        a.push_back("--reply-timeout=" + std::to_string(o.link.replyTimeoutMs / 1000.0));
    a.push_back("--");
    a.push_back(o.job);
    return a;
}

// Whether a member stopped for silence may have touched its chip: a job with serial numbers
// takes the number just before the chip's first step, so a member that announced none had not.
bool StoppedMemberTouched(const LoadedJob &job, const GangMemberResult &member) {
    return !job.job.serial || AnnouncedSerial(member.output).has_value();
}

// A member stopped for silence wrote no record: the parent writes its chip as a link fault and
// spoils the number it announced, in one transaction, or keeps it in the journal while the log
// does not take it. A member that got as far as its own record has settled the number already,
// and that is left as it is.
void RecordStoppedMember(const LoadedJob &job, const GangMemberResult &member, ProductionLog &log) {
    DoneChip done;
    done.log = log.Shown();
    done.record = StoppedMemberRecord(job, member.port, StoppedMemberTouched(job, member));
    done.record.serial = AnnouncedSerial(member.output);
    done.counter = done.record.serial ? job.job.name : "";
    done.outcome = SerialOutcome::Spoiled;
    std::string error, kept;
    if (WriteDoneChip(log, done, error) || error.find(" is already ") != std::string::npos)
        return;
    const std::string journal = JournalPath(job.path);
    if (KeepInJournal(journal, done, kept))
        std::fprintf(stderr, "qvprog: %s: production log: %s; the chip's record is kept in %s\n",
                     VisibleText(member.port).c_str(), VisibleText(error).c_str(),
                     VisibleText(journal).c_str());
    else
        std::fprintf(stderr, "qvprog: %s: production log: %s; nor can it be kept: %s\n",
                     VisibleText(member.port).c_str(), VisibleText(error).c_str(),
                     VisibleText(kept).c_str());
}

std::string Joined(const std::vector<std::string> &problems) {
    std::string all;
    for (const std::string &p : problems)
        all += (all.empty() ? "" : "\n") + p;
    return all;
}

std::string RefusalsText(unsigned refusals) {
    if (refusals == 0)
        return "";
    return "; " + std::to_string(refusals) + (refusals == 1 ? " run" : " runs") +
           " refused before any chip was touched";
}

// Reads the command line; the exit code when the command ends here.
std::optional<int> ReadRunOptions(const CommandEntry &command, const std::vector<std::string> &args,
                                  RunOptions &o) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error))
        return UsageError(command.name, error);
    DeviceRunContext &l = o.link;
    for (const ParsedOption &p : options) {
        const std::string &v = p.value;
        if (p.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        } else if (p.name == "port") {
            for (const std::string &given : l.ports)
                if (given == v)
                    return UsageError(command.name, "port " + v + " is given twice");
            l.ports.push_back(v);
        } else if (p.name == "speed") {
            if (v != "9600" && v != "19200" && v != "38400")
                return UsageError(command.name, "speed '" + v + "' is not 9600, 19200 or 38400");
            l.speed = std::stoi(v);
        } else if (p.name == "reply-timeout" || p.name == "stall-limit") {
            if (!ParseSeconds(v, p.name == "reply-timeout" ? l.replyTimeoutMs : l.stallLimitMs))
                return UsageError(command.name, "'" + v + "' is no number of seconds");
        } else if (p.name == "log") {
            o.log = v;
            o.logGivenHere = true;
        } else if (p.name == "log-from-parent") {
            o.logFromParent = true;
        } else if (p.name == "repeat") {
            o.repeat = true;
        } else if (p.name == "high-speed") {
            l.highSpeed = true;
        } else if (p.name == "quiet") {
            l.quiet = true;
        } else if (p.name == "json") {
            l.json = true;
        } else if (p.name == "yes") {
            l.yes = true;
        } else if (p.name == "gang-member") {
            l.gangMember = true;
        }
    }
    if (operands.size() != 1)
        return UsageError(command.name, operands.empty() ? "JOB is needed" : "too many operands");
    o.job = operands[0];
    if (l.ports.empty())
        return UsageError(command.name, "no port: give --port PATH");
    if (l.gangMember && (l.ports.size() > 1 || o.repeat))
        return UsageError(command.name, "a gang member takes one port and one chip");
    return std::nullopt;
}
} // namespace

int RunJobRun(const CommandEntry &command, const std::vector<std::string> &args) {
    RunOptions o;
    if (std::optional<int> ended = ReadRunOptions(command, args, o))
        return *ended;
    CatchStopRequest("\nqvprog run: stopping after this chip (Ctrl-C again to abandon it)\n");
    LoadedJob job;
    std::string message;
    if (int exit = LoadJob(o.job, o.link.yes, job, message); exit != ExitSuccess)
        return ErrorExit(exit, message);
    const StationSettings station = ReadStationSettings();
    if (o.log.empty())
        o.log = JobLogLocation(o.job, job.job);
    LogAccess access = StationLogAccess(station, o.log, o.logGivenHere);
    if (o.logFromParent && !ReadHandedLog(o, access))
        return ErrorExit(ExitFailure, "the gang's parent handed over no production log");
    std::string error;
    // The job's own log or nothing: a missing, copied, moved or other log would hand out numbers
    // that chips of this job already carry.
    std::unique_ptr<ProductionLog> log;
    if (int exit = OpenRunLog(job, o.log, access, UntrustedServerHint(station, o.log, access), log,
                              message);
        exit != ExitSuccess)
        return ErrorExit(exit, message);
    if (!o.link.gangMember) {
        // Chips kept while the log did not answer go in before any new one.
        const std::string journal = JournalPath(o.job);
        std::size_t written = 0;
        if (!WriteJournalToLog(journal, *log, log->Shown(), written, error))
            std::fprintf(stderr, "qvprog run: production log: %s; %s keeps what is not in it\n",
                         error.c_str(), journal.c_str());
        if (written > 0)
            std::fprintf(stderr, "qvprog run: %zu chip%s kept in %s %s now in the production log\n",
                         written, written == 1 ? "" : "s", journal.c_str(),
                         written == 1 ? "is" : "are");
    }
    if (!job.gate.passed) {
        // Nothing goes to any programmer; the refusal is kept in the log once.
        if (!log->Append(GateRecord(job), error))
            std::fprintf(stderr, "qvprog: production log: %s\n", error.c_str());
        if (o.link.json)
            std::printf("{\"job\":%s,\"command\":\"run\",\"result\":\"failed\",\"exit\":%d,"
                        "\"message\":%s,\"crc32\":\"%s\",\"sha256\":\"%s\"}\n",
                        JsonString(job.job.name).c_str(), ExitFailure,
                        JsonString(job.gate.message).c_str(),
                        Crc32Text(job.gate.actual.crc32).c_str(),
                        DigestText(job.gate.actual.sha256).c_str());
        return ErrorExit(ExitFailure, job.gate.message);
    }
    if (o.link.gangMember)
        return RunChipHere(job, o, *log);
    // Said once, by the station's own run (not each gang member); a clock that cannot be read
    // leaves the run as it was.
    std::string logTime;
    bool logTimeIsNow = false;
    if (log->LogClock(logTime, logTimeIsNow, error)) {
        const std::string skew = ClockSkewWarning(logTime, logTimeIsNow, UtcNowIso());
        if (!skew.empty())
            std::fprintf(stderr, "qvprog run: warning: %s\n", skew.c_str());
    }
    // A job that would fail on the programmer is refused while no number is spoiled.
    if (std::string problems = Joined(PreRunProblems(job, *log, o.link.ports.size()));
        !problems.empty())
        return ErrorExit(ExitFailure, problems + "\nNothing was sent to any programmer.");
    const bool gang = o.link.ports.size() > 1;
    // Refusals are counted apart: no chip was touched, so they are no part of the yield.
    unsigned good = 0, failed = 0, refusals = 0;
    bool stoppedEarly = false;
    int lastFailure = ExitSuccess;
    // A refusal before any chip was touched (another model, a number that no longer fits, the
    // log) would refuse the next chip too.
    bool refused = false;
    for (;;) {
        if (gang) {
            std::vector<GangMemberResult> results;
            int exit = RunGang(
                "run", o.link.ports, [&](const std::string &port) { return MemberArgs(o, port); },
                o.link.json, o.link.quiet, StallLimitMs(o.link.replyTimeoutMs, o.link.stallLimitMs),
                &results, HandedLog(o.log, access));
            for (const GangMemberResult &m : results) {
                const bool touched = m.stopped ? StoppedMemberTouched(job, m)
                                               : StepsTouchedChip(MemberSteps(m.json));
                (m.exit == ExitSuccess ? good : touched ? failed : refusals) += 1;
                refused = refused || m.exit == ExitFailure;
                if (m.stopped)
                    RecordStoppedMember(job, m, *log);
            }
            if (exit != ExitSuccess)
                lastFailure = exit;
        } else {
            bool touched = false;
            int exit = RunChipHere(job, o, *log, &touched);
            (exit == ExitSuccess ? good : touched ? failed : refusals) += 1;
            refused = exit == ExitFailure;
            if (exit != ExitSuccess)
                lastFailure = exit;
        }
        if (!o.repeat)
            break;
        std::fprintf(stderr, "Chips so far: %u good, %u failed%s\n", good, failed,
                     RefusalsText(refusals).c_str());
        if (refused) {
            std::fprintf(stderr, "qvprog run: stopped: the next chip would be refused too\n");
            break;
        }
        if (StopRequested() || !AskForNextChip(gang))
            break;
        if (std::string problems = Joined(NextRoundProblems(job, *log, o.link.ports.size()));
            !problems.empty()) {
            std::fprintf(stderr, "qvprog run: stopped before the next chip: %s\n",
                         VisibleLines(problems).c_str());
            lastFailure = ExitFailure;
            stoppedEarly = true;
            break;
        }
    }
    if (o.repeat)
        std::fprintf(stderr, "qvprog run: job '%s': %u chip%s, %u good, %u failed%s\n",
                     VisibleText(job.job.name).c_str(), good + failed,
                     good + failed == 1 ? "" : "s", good, failed, RefusalsText(refusals).c_str());
    // The operator leaves knowing that some chips are not in the log yet.
    std::vector<DoneChip> waiting;
    std::size_t unreadable = 0;
    if (ReadJournal(JournalPath(o.job), waiting, unreadable, error) && !waiting.empty())
        std::fprintf(stderr,
                     "qvprog run: %zu chip%s wait%s in %s for the production log; the next run "
                     "writes %s when the log answers\n",
                     waiting.size(), waiting.size() == 1 ? "" : "s", waiting.size() == 1 ? "s" : "",
                     JournalPath(o.job).c_str(), waiting.size() == 1 ? "it" : "them");
    return failed == 0 && refusals == 0 && !stoppedEarly ? ExitSuccess : lastFailure;
}
