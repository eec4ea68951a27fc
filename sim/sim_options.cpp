// Reads qvsim's command line into a SimConfig, from one table that holds every switch.
#include "sim/sim_options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

#include "sim/line_noise.h"

// Any model other than 11 or 22 gets the last text. The help of --firmware repeats these three
// versions, so change both together.
std::string SimDefaultFirmware(int model) {
    if (model == 11)
        return "1.02";
    if (model == 22)
        return "1.37";
    return "1.58";
}

// Takes a whole text as a number from 0 up and leaves `value` alone on failure. An empty text or
// trailing characters are refused, so callers must cut off any "@N" part first. In base 16 strtol
// also accepts a leading 0x.
static bool ParseNumber(const char *text, int base, long &value) {
    if (text == nullptr || *text == '\0')
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    long v = std::strtol(text, &end, base);
    if (errno != 0 || *end != '\0' || v < 0)
        return false;
    value = v;
    return true;
}

// Returns at least one part, even for an empty text, so callers may read parts[0] without a check.
// Empty parts are kept: "B0,,X" gives "B0", "" and "X".
static std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// "N" or "N@K": a count and the first one it strikes (from 1; 1 without @K).
static bool ParseCountFrom(const std::string &text, long &count, long &from) {
    // "2@5" gives a count of 2 and a first one of 5. Without '@', substr(0, npos) is the whole
    // text. A count of 0 is accepted, a K of 0 is not.
    size_t at = text.find('@');
    from = 1;
    if (at != std::string::npos && (!ParseNumber(text.c_str() + at + 1, 10, from) || from == 0))
        return false;
    return ParseNumber(text.substr(0, at).c_str(), 10, count);
}

// The shortest value is three characters, such as "S:1". "P:2@3" gives kind 'P', count 2 and first
// one 3. `kind` is stored before the count is checked, so a refused value can still have changed
// it.
static bool ParseNak(const char *text, char &kind, long &count, long &from) {
    std::string t = text;
    if (t.size() < 3 || (t[0] != 'S' && t[0] != 'P') || t[1] != ':')
        return false;
    kind = t[0];
    return ParseCountFrom(t.substr(2), count, from);
}

// Splits CMD=SS[,F...][@N|@K-M] from the outside in: the command up to the first '=', then the
// occurrences after the last '@', then status and fields at the commas. The entry is stored only
// when all parts are good, and a later one for the same command replaces it.
static bool ParseForcedError(const std::string &text, SimConfig &config) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    std::string command = text.substr(0, eq);
    std::string rest = text.substr(eq + 1);
    SimForcedError forced;
    // Searching from the right means that an earlier '@' stays part of the status or the fields.
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        // @N: the first N times; @K-M: the K-th to the M-th occurrence of the command.
        std::string when = rest.substr(at + 1);
        size_t dash = when.find('-');
        // `last` starts at 0, but both branches below set it or refuse the value. A single number
        // changes only `last`, so the range then starts at 1.
        long first = 1;
        long last = 0;
        if (dash == std::string::npos) {
            if (!ParseNumber(when.c_str(), 10, last))
                return false;
        } else if (!ParseNumber(when.substr(0, dash).c_str(), 10, first) ||
                   !ParseNumber(when.c_str() + dash + 1, 10, last) || first == 0) {
            return false;
        }
        if (last < first || last == 0)
            return false;
        // "@3-5" skips 2 occurrences and strikes 3, while "@4" skips none and strikes 4. The check
        // above guarantees that `times` is at least 1. Without an '@' part, both fields keep the
        // defaults of SimForcedError.
        forced.skip = first - 1;
        forced.times = last - first + 1;
        rest.resize(at);
    }
    std::vector<std::string> parts = Split(rest, ',');
    if (parts[0].empty())
        return false;
    forced.status = parts[0];
    // Everything after the status becomes a field, empty ones included. "LB=20" leaves the list
    // empty.
    forced.fields.assign(parts.begin() + 1, parts.end());
    config.forcedErrors[command] = forced;
    return true;
}

// CMD=MS[@N]: a two-character command name, milliseconds, and which occurrence (from 1).
static bool ParseSplitReply(const std::string &text, SimConfig &config) {
    size_t eq = text.find('=');
    // An '=' at index 2 proves a two-character command, and the fixed offsets 2 and 3 below rely
    // on it. A missing '=' gives npos and is refused by the same test.
    if (eq != 2)
        return false;
    SimSplitReply split;
    split.command = text.substr(0, 2);
    std::string rest = text.substr(3);
    size_t at = rest.find('@');
    if (at != std::string::npos) {
        if (!ParseNumber(rest.c_str() + at + 1, 10, split.nth) || split.nth == 0)
            return false;
        // The '@' part has to go before the milliseconds are read, because ParseNumber refuses
        // trailing text. "SB=500@2" leaves "500", with `nth` at 2.
        rest.resize(at);
    }
    long ms = 0;
    if (!ParseNumber(rest.c_str(), 10, ms) || ms == 0 || ms > 600000)
        return false;
    split.ms = static_cast<int>(ms);
    // Each use of the switch adds a rule, so several commands, or several occurrences of one, can
    // be split.
    config.splitReplies.push_back(split);
    return true;
}

// Has the same CMD=...[@N] shape as ParseSplitReply, but the config holds a single babble, so a
// later switch replaces an earlier one. The three fields are written together, after all checks
// have passed.
static bool ParseBabble(const std::string &text, SimConfig &config) {
    size_t eq = text.find('=');
    if (eq != 2)
        return false;
    std::string kind = text.substr(3);
    long nth = 1;
    size_t at = kind.find('@');
    if (at != std::string::npos) {
        if (!ParseNumber(kind.c_str() + at + 1, 10, nth) || nth == 0)
            return false;
        kind.resize(at);
    }
    if (kind != "flood" && kind != "line" && kind != "nul" && kind != "trickle")
        return false;
    config.babbleCommand = text.substr(0, 2);
    config.babbleKind = kind;
    config.babbleNth = nth;
    return true;
}

// A count, a number of milliseconds or a code in [low, high].
static bool ParseInRange(const std::string &text, int base, long low, long high, long &value) {
    // Parsing into a local keeps `value` unchanged when the number is well formed but out of
    // range.
    long n = 0;
    if (!ParseNumber(text.c_str(), base, n) || n < low || n > high)
        return false;
    value = n;
    return true;
}

// The bounds given by the entries in Options are small enough for the cast to int. Keep `high`
// within INT_MAX when adding another.
static bool SetMilliseconds(const std::string &text, long low, long high, int &field) {
    long n = 0;
    if (!ParseInRange(text, 10, low, high, n))
        return false;
    field = static_cast<int>(n);
    return true;
}

static bool SetDevice(const std::string &text, SimConfig &config) {
    std::vector<std::string> parts = Split(text, ',');
    long code = 0;
    // Either the code stands alone or maker and name both follow, so two parts are refused. A
    // fourth part is refused as well, which means that a name cannot contain a comma.
    if (!ParseInRange(parts[0], 16, 0, 0xFF, code) || parts.size() == 2 || parts.size() > 3)
        return false;
    config.hasDevice = true;
    config.deviceCode = static_cast<uint8_t>(code);
    // With a bare code, the maker and name already in the config stay as they are.
    if (parts.size() == 3) {
        config.deviceMaker = parts[1];
        config.deviceName = parts[2];
    }
    return true;
}

// Codes add up over repeated switches, and "all" sets a flag beside the list instead of filling
// it. The word cannot be mistaken for a code, since 'l' is no hexadecimal digit.
static bool SetRefusedDevice(const std::string &text, SimConfig &config) {
    long code = 0;
    if (text == "all")
        config.refuseAll = true;
    else if (ParseInRange(text, 16, 0, 0xFF, code))
        config.refusedCodes.push_back(static_cast<uint8_t>(code));
    else
        return false;
    return true;
}

static bool SetStreamError(const std::string &text, SimConfig &config) {
    std::vector<std::string> parts = Split(text, ':');
    // The size test comes first so that parts[1] is read only when it exists. ParseNumber writes
    // straight into the config, so a value refused for its letter has already stored its count.
    if (parts.size() > 2 || !ParseNumber(parts[0].c_str(), 10, config.streamErrorAfter) ||
        (parts.size() == 2 && (parts[1] != "W" && parts[1] != "C" && parts[1] != "H")))
        return false;
    // "5:C" stores 5 and 'C'. A plain "5" stores 0 as the kind, which also clears a letter from an
    // earlier --stream-error.
    config.streamErrorKind = parts.size() == 2 ? parts[1][0] : 0;
    return true;
}

static bool SetNotBlank(const std::string &text, SimConfig &config) {
    std::vector<std::string> parts = Split(text, '=');
    long address = 0;
    long data = 0;
    // "1F0=A5" puts 0xA5 at address 0x1F0, while "1F0" alone leaves `data` at 0. An '=' with
    // nothing after it is refused, because ParseNumber takes no empty text.
    if (parts.size() > 2 || !ParseInRange(parts[0], 16, 0, 0x1FFFFF, address) ||
        (parts.size() == 2 && !ParseInRange(parts[1], 16, 0, 0xFFFF, data)))
        return false;
    config.notBlank = true;
    config.notBlankAddress = static_cast<uint32_t>(address);
    config.notBlankData = static_cast<uint32_t>(data);
    return true;
}

static bool SetDownloadEnd(const std::string &text, SimConfig &config) {
    // An empty value is refused because EndDownload reads an empty downloadEnd as no forced end.
    // The casts are needed because isxdigit is undefined for negative char values.
    if (text != "silent" &&
        (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) ||
         !std::isxdigit(static_cast<unsigned char>(text[1]))))
        return false;
    config.downloadEnd = text;
    return true;
}

namespace {

// One switch of the command line: a new setting or fault is one more entry. `argument` is how
// the usage shows the switch's value (none: a plain switch); `refusal` is the message when the
// value is refused. A switch with its own rules has `set`; the others name the field they set.
struct SimOption {
    // The order of the fields matters: many entries in Options fill name to `fault` by position,
    // and designated initializers must follow the declared order too. Put a new field at the end.
    const char *name;
    const char *argument = nullptr;
    const char *help;
    const char *refusal = nullptr;
    bool (*set)(const std::string &value, SimConfig &config) = nullptr;
    bool fault = false; // listed under "Faults to inject:"
    std::string SimConfig::*text = nullptr;
    bool SimConfig::*flag = nullptr;
    long SimConfig::*count = nullptr;   // a count from 0
    long SimConfig::*ordinal = nullptr; // a record or block number from 1
};

// Uses the first of the pointers that is set, so an entry should carry just one. Text and flag
// switches cannot fail here, which is why their entries have no `refusal`. An entry with `set`,
// `count` or `ordinal` needs one, because ParseSimOptions assigns it to a std::string and a null
// pointer must not get there.
bool TakeValue(const SimOption &entry, const std::string &value, SimConfig &config) {
    if (entry.set)
        return entry.set(value, config);
    if (entry.text)
        config.*entry.text = value;
    if (entry.flag)
        config.*entry.flag = true;
    // The value is parsed straight into the config field, which keeps its former value when the
    // text is refused.
    if (entry.count)
        return ParseNumber(value.c_str(), 10, config.*entry.count);
    if (entry.ordinal)
        return ParseInRange(value, 10, 1, LONG_MAX, config.*entry.ordinal);
    return true;
}

// The order is that of the usage text, and all faults must stay together after the plain settings,
// since MakeUsageText prints their heading once, at the first fault. Otherwise an entry can go
// anywhere, as its getopt value is derived from its index. The lambdas capture nothing, which lets
// them convert to the plain function pointer in `set`.
const SimOption Options[] = {
    {"model", "11|22|33", "programmer model (33)", "--model must be 11, 22 or 33",
     [](const std::string &v, SimConfig &c) {
         long n = 0;
         if (!ParseNumber(v.c_str(), 10, n) || (n != 11 && n != 22 && n != 33))
             return false;
         // The model is stored without touching the firmware text, whose default waits until the
         // whole line has been read.
         c.model = static_cast<int>(n);
         return true;
     }},
    {"speed", "9600|19200|38400", "the programmer's line speed (9600)",
     "--speed must be 9600, 19200 or 38400",
     [](const std::string &v, SimConfig &c) {
         long n = 0;
         if (!ParseNumber(v.c_str(), 10, n) || (n != 9600 && n != 19200 && n != 38400))
             return false;
         c.speed = static_cast<int>(n);
         return true;
     }},
    {"firmware", "TEXT", "firmware version text (11: 1.02, 22: 1.37, 33: 1.58)",
     "--firmware needs a text of 1 to 19 characters",
     [](const std::string &v, SimConfig &c) {
         // Refusing an empty text keeps "empty" free to mean "not given", which ParseSimOptions
         // relies on when it fills in the default.
         if (v.empty() || v.size() > 19)
             return false;
         c.firmware = v;
         return true;
     }},
    {"device", "CODE[,MAKER,NAME]", "device the programmer remembers (hex code)",
     "--device needs CODE or CODE,MAKER,NAME with a hexadecimal code", SetDevice},
    {.name = "chip",
     .argument = "FILE",
     .help = "load the chip contents from FILE",
     .text = &SimConfig::chipFile},
    {.name = "dump",
     .argument = "FILE",
     .help = "write the chip contents to FILE after changes and at exit",
     .text = &SimConfig::dumpFile},
    {.name = "log", .argument = "FILE", .help = "wire log", .text = &SimConfig::logFile},
    {.name = "log-all",
     .help = "log every byte of large transfers",
     .flag = &SimConfig::logAllBytes},
    {.name = "link",
     .argument = "PATH",
     .help = "make PATH a symbolic link to the terminal",
     .text = &SimConfig::linkPath},
    {.name = "pace",
     .help = "send at the line's byte rate (10 bits a byte)",
     .flag = &SimConfig::pace},
    {"rx-timeout", "MS", "give up a half-received transfer after MS (5000)",
     "--rx-timeout needs milliseconds",
     [](const std::string &v, SimConfig &c) {
         return SetMilliseconds(v, 1, 3600000, c.rxTimeoutMs);
     }},
    {"busy", "MS", "long operations take MS before their reply", "--busy needs milliseconds",
     [](const std::string &v, SimConfig &c) { return SetMilliseconds(v, 0, 600000, c.busyMs); }},
    {"xoff", "MS", "Quorvel-11: XOFF for MS after each record it writes",
     "--xoff needs milliseconds",
     [](const std::string &v, SimConfig &c) { return SetMilliseconds(v, 0, 60000, c.xoffMs); }},

    {.name = "silent-after",
     .argument = "N",
     .help = "answer nothing after N commands",
     .refusal = "--silent-after needs a count",
     .fault = true,
     .count = &SimConfig::silentAfter},
    {"refuse-device", "CODE|all", "refuse this device code (repeatable)",
     "--refuse-device needs a hexadecimal code or all", SetRefusedDevice, true},
    {"error", "CMD=SS[,F...][@N|@K-M]",
     "reply SS with fields F to CMD (first N times, or its K-th to M-th)",
     "--error needs CMD=STATUS[,FIELD...][@N] or [@K-M]", ParseForcedError, true},
    {"nak-header", "S|P:N[@K]", "answer S or P to N headers of a download (from the K-th)",
     "--nak-header needs S:N or P:N, with @K from 1",
     [](const std::string &v, SimConfig &c) {
         return ParseNak(v.c_str(), c.headerNak, c.headerNakCount, c.headerNakFrom);
     },
     true},
    {"nak-block", "S|P:N[@K]", "answer S or P to N blocks of a download (from the K-th)",
     "--nak-block needs S:N or P:N, with @K from 1",
     [](const std::string &v, SimConfig &c) {
         return ParseNak(v.c_str(), c.blockNak, c.blockNakCount, c.blockNakFrom);
     },
     true},
    {.name = "stop-block",
     .argument = "N",
     .help = "stop a download with '3' at its N-th block",
     .refusal = "--stop-block needs a block number from 1",
     .fault = true,
     .ordinal = &SimConfig::stopAtBlock},
    {"bad-upload-check", "N[@K]", "wrong check byte on N blocks of an upload (from the K-th)",
     "--bad-upload-check needs a count, with @K from 1",
     [](const std::string &v, SimConfig &c) {
         return ParseCountFrom(v, c.badUploadChecks, c.badUploadCheckFrom);
     },
     true},
    {"bad-upload-header", "N[@K]", "wrong check on N headers of an upload (from the K-th)",
     "--bad-upload-header needs a count, with @K from 1",
     [](const std::string &v, SimConfig &c) {
         return ParseCountFrom(v, c.badUploadHeaders, c.badUploadHeaderFrom);
     },
     true},
    {"stream-error", "N[:W|C|H]", "Quorvel-11 error line after N data records",
     "--stream-error needs N or N:W, N:C, N:H", SetStreamError, true},
    {.name = "bad-read-check",
     .argument = "N",
     .help = "Quorvel-11 read: wrong check on the N-th data record",
     .refusal = "--bad-read-check needs a record number from 1",
     .fault = true,
     .ordinal = &SimConfig::badReadCheck},
    {.name = "drop-read-record",
     .argument = "N",
     .help = "Quorvel-11 read: leave out the N-th data record",
     .refusal = "--drop-read-record needs a record number from 1",
     .fault = true,
     .ordinal = &SimConfig::dropReadRecord},
    {"not-blank", "ADDR[=DATA]", "the chip holds DATA (00) at device address ADDR",
     "--not-blank needs ADDR or ADDR=DATA in hexadecimal", SetNotBlank, true},
    {.name = "unplug-after",
     .argument = "N",
     .help = "close the terminal after N received bytes",
     .refusal = "--unplug-after needs a count",
     .fault = true,
     .count = &SimConfig::unplugAfter},
    {.name = "cut-after",
     .argument = "N",
     .help = "after N received bytes take and answer nothing more",
     .refusal = "--cut-after needs a count",
     .fault = true,
     .count = &SimConfig::cutAfter},
    {"split-reply", "CMD=MS[@N]", "CMD's reply in two parts MS apart (only the N-th CMD)",
     "--split-reply needs CMD=MS[@N] (two-letter command, 1 to 600000 ms)", ParseSplitReply, true},
    {"babble", "CMD=KIND[@N]",
     "from CMD (its N-th time) on, bytes without end: flood, line, nul or trickle",
     "--babble needs CMD=flood|line|nul|trickle[@N]", ParseBabble, true},
    {"download-end", "SS|silent", "end every download with status SS, or fall silent",
     "--download-end needs a two-digit status or silent", SetDownloadEnd, true},
    {"noise", "rx|tx:KIND:RATE|@N[=MASK]",
     "line noise, KIND flip, drop or double, per byte or at the N-th byte (repeatable)",
     "--noise needs rx or tx, flip, drop or double, and :RATE (0 to 1) or @N (from 1, a flip "
     "also =MASK in hexadecimal), for example rx:flip:1e-3 or tx:drop@40",
     [](const std::string &v, SimConfig &c) {
         // The rule is parsed into a local and added only when it is good, so repeated switches
         // collect their rules in command line order.
         SimNoiseRule rule;
         if (!ParseNoiseRule(v, rule))
             return false;
         c.noise.push_back(rule);
         return true;
     },
     true},
    {"noise-seed", "N", "seed of the line noise (1)", "--noise-seed needs a number",
     [](const std::string &v, SimConfig &c) {
         long n = 0;
         if (!ParseNumber(v.c_str(), 10, n))
             return false;
         c.noiseSeed = static_cast<uint64_t>(n);
         return true;
     },
     true},
    {"noise-commands", "K[-M]", "line noise only from the K-th command (to the M-th)",
     "--noise-commands needs K or K-M, commands counted from 1",
     [](const std::string &v, SimConfig &c) { return ParseNoiseWindow(v, c.noiseFrom, c.noiseTo); },
     true},
};

constexpr size_t OptionCount = sizeof Options / sizeof Options[0];
// getopt_long's value for an entry is its index plus this; below it are the short options.
constexpr int FirstOptionValue = 1000;
// Lies one past the last entry's value, so --help can never be taken for an index into Options.
constexpr int HelpValue = FirstOptionValue + static_cast<int>(OptionCount);

// The texts line up after the switches; a switch too long for the column gets two blanks.
constexpr size_t UsageColumn = 26;

std::string MakeUsageText() {
    // Headed as help2man reads a help: its manual page lists the options under OPTIONS.
    std::string text = "Usage: qvsim [options]\n\nOptions:\n";
    bool faults = false;
    for (const SimOption &entry : Options) {
        if (entry.fault && !faults) {
            text += "\nFaults to inject:\n";
            faults = true;
        }
        std::string left = std::string("--") + entry.name;
        if (entry.argument)
            left += std::string(" ") + entry.argument;
        // A switch of up to 24 characters is padded to 26. "--speed 9600|19200|38400" has exactly
        // 24 and just fits. The 30 characters of the --error switch grow to 32 instead, and its
        // help starts further right.
        left.resize(left.size() + 2 <= UsageColumn ? UsageColumn : left.size() + 2, ' ');
        text += "  " + left + entry.help + "\n";
    }
    return text;
}

std::vector<option> MakeGetoptTable() {
    std::vector<option> table;
    // The null flag pointer makes getopt_long return the last member, index plus FirstOptionValue,
    // instead of storing it. An entry takes a value exactly when it has an `argument` text, so a
    // switch that needs a value must have one even if the usage could do without it.
    for (size_t i = 0; i < OptionCount; ++i)
        table.push_back({Options[i].name, Options[i].argument ? required_argument : no_argument,
                         nullptr, FirstOptionValue + static_cast<int>(i)});
    table.push_back({"help", no_argument, nullptr, HelpValue});
    // getopt_long finds the end of the table by this all-zero entry.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

} // namespace

const char *SimUsageText() {
    // Static, so the returned pointer stays valid after the call.
    static const std::string text = MakeUsageText();
    return text.c_str();
}

// Returns 1 on success and 0 with `error` set. Switches take effect in the order given, so after a
// refusal `config` holds those before the bad one. A help switch ends the reading at once with 1
// and `help` set, before the firmware default is filled in, so callers have to test `help` before
// they use the config.
int ParseSimOptions(int argc, char **argv, SimConfig &config, std::string &error, bool &help) {
    static const std::vector<option> table = MakeGetoptTable();
    help = false;
    // getopt keeps its position in globals, so it is set back to the first argument here. Clearing
    // opterr stops getopt from printing messages of its own, as the caller gets the text in
    // `error`.
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "h", table.data(), nullptr)) != -1) {
        if (c == HelpValue || c == 'h') {
            help = true;
            return 1;
        }
        // An unknown switch or a missing value comes back as '?', which is far below
        // FirstOptionValue. This test must come before the subtraction below, which would
        // otherwise give an index outside Options.
        if (c < FirstOptionValue || c >= HelpValue) {
            error = std::string("unknown or incomplete option: ") +
                    (optind > 0 && optind <= argc ? argv[optind - 1] : "?");
            return 0;
        }
        const SimOption &entry = Options[c - FirstOptionValue];
        // optarg is null for a switch without a value, and a std::string cannot be built from a
        // null pointer.
        if (!TakeValue(entry, optarg ? optarg : "", config)) {
            error = entry.refusal;
            return 0;
        }
    }
    // Arguments that belong to no switch are left from optind on. There are no positional
    // arguments, so the first one is reported.
    if (optind < argc) {
        error = std::string("unexpected argument: ") + argv[optind];
        return 0;
    }
    // This has to wait until the loop is done, because --model may come anywhere on the line. With
    // "--model 22" alone the text becomes "1.37", while a version given by --firmware is kept
    // whatever the model.
    if (config.firmware.empty())
        config.firmware = SimDefaultFirmware(config.model);
    return 1;
}
