// A device command's options read into its run context, with the checks of usage that come
// before any port is opened.
#include "cli/device_options.h"

#include <cstdlib>

#include "cli/exit_codes.h"
#include "cli/gang_run.h"
#include "cli/image_file.h"
#include "files/file_formats.h"
#include "link/line_exchange.h"
#include "operations/launch/launch_plan.h"

// Turns a device command's words into the DeviceRunContext its run works from, and for a gang
// turns them back into words for each member. ReadDeviceOptions stops at the first thing wrong;
// its result holds an exit code when the command is over (help or a usage error) and is empty when
// the run may go on. The caller then chooses a gang, a file checksum or a single port from the
// ports and the file found in the context. GangMemberArgs relies on that reading having succeeded
// on the same words.
bool IsChecksum(const CommandEntry &command) {
    return std::string(command.name) == "checksum";
}

// The command table decides this: a command takes a range exactly when one of its option groups
// holds "start".
bool TakesRange(const CommandEntry &command) {
    return TakesOption(command, "start");
}

// The whole text must be a number: "1.5" gives 1500, while "2s" is refused because strtod stops at
// the s. `milliseconds` is left as it was on failure.
bool ParseSeconds(const std::string &text, long &milliseconds) {
    char *end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    // Written as !(seconds > 0) so that NaN is refused too; `seconds <= 0` would let it through.
    // The upper bound of one day also stops infinity and keeps the product, at most 86,400,000,
    // within a 32-bit long.
    if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400)
        return false;
    milliseconds = static_cast<long>(seconds * 1000);
    return true;
}

// A limit the user gave is taken as it is. Otherwise it is the reply wait plus five minutes, so
// that a wait for one reply cannot reach it: a reply timeout of 30000 gives 330000.
long StallLimitMs(long replyTimeoutMs, long stallLimitMs) {
    if (stallLimitMs > 0)
        return stallLimitMs;
    return (replyTimeoutMs > 0 ? replyTimeoutMs : ReplyWaitLimitMs) + 5L * 60L * 1000L;
}

namespace {
// The options that only turn something on.
const struct {
    const char *name;
    // A pointer to member, so that one constant table serves whichever context SetOption is given.
    bool DeviceRunContext::*flag;
} Flags[] = {
    {"high-speed", &DeviceRunContext::highSpeed},
    {"yes", &DeviceRunContext::yes},
    {"quiet", &DeviceRunContext::quiet},
    {"json", &DeviceRunContext::json},
    {"gang-member", &DeviceRunContext::gangMember},
    {"check-before-write", &DeviceRunContext::checkBeforeWrite},
    {"force", &DeviceRunContext::goOn},
    {"go-on", &DeviceRunContext::goOn},
    {"list-differences", &DeviceRunContext::listDifferences},
    {"read-back", &DeviceRunContext::readBack},
    {"crop", &DeviceRunContext::crop},
    {"erase", &DeviceRunContext::erase},
};

// Sets one option's value in `run`; false with `error` set when the value is not one it takes.
bool SetOption(const ParsedOption &p, DeviceRunContext &run, std::string &error) {
    for (const auto &f : Flags)
        if (p.name == f.name) {
            // Flags are only ever turned on, so repeating one changes nothing, and --force and
            // --go-on may be given together.
            run.*f.flag = true;
            return true;
        }
    const std::string &v = p.value;
    if (p.name == "port") {
        // Each --port adds one; more than one makes the caller start a gang.
        run.ports.push_back(v);
    } else if (p.name == "speed") {
        // Compared as text, so only these exact spellings pass and the stoi below cannot throw.
        if (v != "9600" && v != "19200" && v != "38400") {
            error = "speed '" + v + "' is not 9600, 19200 or 38400";
            return false;
        }
        run.speed = std::stoi(v);
    } else if (p.name == "reply-timeout" || p.name == "stall-limit") {
        // The conditional yields a reference, so ParseSeconds writes straight into the field of
        // the option given.
        if (!ParseSeconds(v, p.name == "reply-timeout" ? run.replyTimeoutMs : run.stallLimitMs)) {
            error = "'" + v + "' is no number of seconds";
            return false;
        }
    } else if (p.name == "device") {
        run.device = v;
    } else if (p.name == "maker") {
        run.maker = v;
    } else if (p.name == "byte-order") {
        return ParseByteOrder(v, run.byteOrder, error);
    } else if (p.name == "start" || p.name == "end" || p.name == "buffer-start" ||
               p.name == "offset") {
        // Read into a local first, so a bad number leaves the context unchanged. The values are
        // hexadecimal, and whether start lies before end is not checked here.
        uint32_t value = 0;
        if (!ParseHexNumber(v, value)) {
            error = NoAddressText(v, p.name);
            return false;
        }
        if (p.name == "start")
            run.start = value;
        else if (p.name == "end")
            run.end = value;
        else if (p.name == "buffer-start")
            run.bufferStart = value;
        else
            run.offset = value;
    } else if (p.name == "mode") {
        // Only the listed spellings are taken: "odd" and "ODD" give 1, but "Odd" is refused.
        if (v == "all" || v == "normal" || v == "ALL" || v == "Normal")
            run.mode = 0;
        else if (v == "odd" || v == "ODD")
            run.mode = 1;
        else if (v == "even" || v == "EVEN")
            run.mode = 2;
        else {
            error = NoModeText(v);
            return false;
        }
    } else if (p.name == "format") {
        run.format = FormatFromName(v);
        if (run.format == 0) {
            error = UnknownFormatText(v);
            return false;
        }
    } else if (p.name == "range") {
        if (!ParseHexRange(v, run.imageFirst, run.imageLast)) {
            error = NoRangeText(v);
            return false;
        }
        run.haveImageRange = true;
    }
    // A name that no branch handles also ends here and has no effect, so a new option in the
    // command table needs an entry in Flags or a branch above.
    return true;
}
} // namespace

// `run` is filled as the reading goes on, so after a usage error it may be half set; use it only
// when the result is empty.
std::optional<int> ReadDeviceOptions(const CommandEntry &command,
                                     const std::vector<std::string> &args, DeviceRunContext &run) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error))
        return UsageError(command.name, error);
    for (const ParsedOption &p : options) {
        if (p.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
        // The value is checked first: a wrong one is the more useful thing to hear of.
        if (!SetOption(p, run, error))
            return UsageError(command.name, error);
        // ParseOptions also lets through options of other device commands, so this check is what
        // refuses them. The value is already in `run` by then, which does not matter as the
        // command ends.
        if (!TakesOption(command, p.name))
            return UsageError(command.name, "option --" + p.name + " is not one of this command's");
    }
    if (IsChecksum(command)) {
        // Either a file as loaded or the chip as read.
        if (operands.size() > 1)
            return UsageError(command.name, "too many operands");
        // Equal emptiness means both were given or neither, and both cases are refused; exactly
        // one of the two passes.
        if (operands.empty() == run.ports.empty())
            return UsageError(command.name, "give FILE or --port PATH, not both");
        if (!operands.empty()) {
            // Returns ahead of the port checks, which would refuse a run without a port. The empty
            // port list and the set file lead the caller to the checksum without a programmer.
            run.file = operands[0];
            return std::nullopt;
        }
        if (run.haveImageRange)
            return UsageError(command.name, "--range is for FILE; the chip's range is -s, -e, -b");
    }
    if (run.ports.empty())
        return UsageError(command.name, "no port: give --port PATH");
    // Each port is compared with those before it, so a single port passes untested. Two gang
    // members on one port would both talk to the same programmer.
    for (std::size_t i = 0; i < run.ports.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (run.ports[i] == run.ports[k])
                return UsageError(command.name, "port " + run.ports[i] + " is given twice");
    // Checksum has had its operands checked above and has none left here, so it must not reach the
    // FILE check below.
    if (IsChecksum(command))
        return std::nullopt;
    if (command.takesFile && operands.size() != 1)
        return UsageError(command.name, operands.empty() ? "FILE is needed" : "too many operands");
    if (!command.takesFile && !operands.empty())
        return UsageError(command.name, "unexpected operand '" + operands[0] + "'");
    if (command.takesFile)
        run.file = operands[0];
    return std::nullopt;
}

// Builds the words for one member, starting with the command's name as args[0] does. For port A,
// write --port A --port B --force F becomes write --force --port=A --gang-member -- F.
std::vector<std::string> GangMemberArgs(const CommandEntry &command,
                                        const std::vector<std::string> &args,
                                        const DeviceRunContext &run, const std::string &port) {
    const std::vector<OptionSpec> specs = ParserOptions(command);
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    // The result is not looked at, because ReadDeviceOptions has already accepted the same words
    // with the same specs.
    ParseOptions(args, 1, specs, options, operands, error);
    std::vector<std::string> member = {command.name};
    for (const ParsedOption &p : options) {
        // The whole port list is dropped and one port added back below; a member with several
        // would be refused as a gang member.
        if (p.name == "port")
            continue;
        // The value is joined with "=" so that it stays one word with its option, even when it is
        // empty or begins with a dash.
        member.push_back("--" + p.name + (TakesValue(specs, p.name) ? "=" + p.value : ""));
    }
    member.push_back("--port=" + port);
    member.push_back("--gang-member");
    if (command.takesFile && !run.file.empty()) {
        // Ends the options, so that a file name beginning with a dash is still taken as the
        // operand.
        member.push_back("--");
        // A read gets a file name of its own for each port, as the members would otherwise write
        // over each other's output; the other commands share the one FILE.
        member.push_back(command.commandId == CommandRead ? PerPortFileName(run.file, port)
                                                          : run.file);
    }
    return member;
}
