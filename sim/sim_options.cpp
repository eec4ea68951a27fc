// Reads qvsim's command line into a SimConfig; every fault is one switch.
#include "sim/sim_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

std::string SimDefaultFirmware(int model) {
    if (model == 11)
        return "1.02";
    if (model == 22)
        return "1.37";
    return "1.58";
}

const char *SimUsageText() {
    return "usage: qvsim [options]\n"
           "  --model 11|22|33          programmer model (33)\n"
           "  --speed 9600|19200|38400  the programmer's line speed (9600)\n"
           "  --firmware TEXT           firmware version text (11: 1.02, 22: 1.37, 33: 1.58)\n"
           "  --device CODE[,MAKER,NAME]  device the programmer remembers (hex code)\n"
           "  --chip FILE               load the chip contents from FILE\n"
           "  --dump FILE               write the chip contents to FILE after changes and at exit\n"
           "  --log FILE                wire log\n"
           "  --log-all                 log every byte of large transfers\n"
           "  --link PATH               make PATH a symbolic link to the terminal\n"
           "  --pace                    send at the line's byte rate (10 bits a byte)\n"
           "  --rx-timeout MS           give up a half-received transfer after MS (5000)\n"
           "  --busy MS                 long operations take MS before their reply\n"
           "  --xoff MS                 Quorvel-11: XOFF for MS after each record it writes\n"
           "faults:\n"
           "  --silent-after N          answer nothing after N commands\n"
           "  --refuse-device CODE|all  refuse this device code (repeatable)\n"
           "  --error CMD=SS[,F...][@N] reply SS with fields F to CMD (first N times)\n"
           "  --nak-header S|P:N        answer S or P to the first N headers of a download\n"
           "  --nak-block S|P:N         answer S or P to the first N blocks of a download\n"
           "  --stop-block N            stop a download with '3' at its N-th block\n"
           "  --bad-upload-check N      wrong check byte on the first N blocks of an upload\n"
           "  --bad-upload-header N     wrong check on the first N headers of an upload\n"
           "  --stream-error N[:W|C|H]  Quorvel-11 error line after N data records\n"
           "  --bad-read-check N        Quorvel-11 read: wrong check on the N-th data record\n"
           "  --drop-read-record N      Quorvel-11 read: leave out the N-th data record\n"
           "  --not-blank ADDR[=DATA]   the chip holds DATA (00) at device address ADDR\n"
           "  --unplug-after N          close the terminal after N received bytes\n"
           "  --split-reply CMD=MS[@N]  CMD's reply in two parts MS apart (only the N-th CMD)\n"
           "  --download-end SS|silent  end every download with status SS, or fall silent\n";
}

static bool ParseNumber(const char *text, int base, long &value) {
    if (text == nullptr || *text == '\0')
        return false;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, base);
    if (errno != 0 || *end != '\0' || v < 0)
        return false;
    value = v;
    return true;
}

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

static bool ParseNak(const char *text, char &kind, long &count) {
    std::string t = text;
    if (t.size() < 3 || (t[0] != 'S' && t[0] != 'P') || t[1] != ':')
        return false;
    kind = t[0];
    return ParseNumber(t.c_str() + 2, 10, count);
}

static bool ParseForcedError(const std::string &text, SimConfig &config) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    std::string command = text.substr(0, eq);
    std::string rest = text.substr(eq + 1);
    SimForcedError forced;
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        if (!ParseNumber(rest.c_str() + at + 1, 10, forced.times) || forced.times == 0)
            return false;
        rest.resize(at);
    }
    std::vector<std::string> parts = Split(rest, ',');
    if (parts[0].empty())
        return false;
    forced.status = parts[0];
    forced.fields.assign(parts.begin() + 1, parts.end());
    config.forcedErrors[command] = forced;
    return true;
}

// CMD=MS[@N]: a two-character command name, milliseconds, and which occurrence (from 1).
static bool ParseSplitReply(const std::string &text, SimConfig &config) {
    size_t eq = text.find('=');
    if (eq != 2)
        return false;
    SimSplitReply split;
    split.command = text.substr(0, 2);
    std::string rest = text.substr(3);
    size_t at = rest.find('@');
    if (at != std::string::npos) {
        if (!ParseNumber(rest.c_str() + at + 1, 10, split.nth) || split.nth == 0)
            return false;
        rest.resize(at);
    }
    long ms = 0;
    if (!ParseNumber(rest.c_str(), 10, ms) || ms == 0 || ms > 600000)
        return false;
    split.ms = static_cast<int>(ms);
    config.splitReplies.push_back(split);
    return true;
}

int ParseSimOptions(int argc, char **argv, SimConfig &config, std::string &error, bool &help) {
    enum {
        kModel = 1000,
        kSpeed,
        kFirmware,
        kDevice,
        kChip,
        kDump,
        kLog,
        kLogAll,
        kLink,
        kPace,
        kRxTimeout,
        kBusy,
        kXoff,
        kSilent,
        kRefuse,
        kError,
        kNakHeader,
        kNakBlock,
        kStopBlock,
        kBadCheck,
        kBadHeader,
        kStreamError,
        kBadReadCheck,
        kDropReadRecord,
        kNotBlank,
        kUnplug,
        kSplitReply,
        kDownloadEnd,
        kHelp
    };
    static const option options[] = {
        {"model", required_argument, nullptr, kModel},
        {"speed", required_argument, nullptr, kSpeed},
        {"firmware", required_argument, nullptr, kFirmware},
        {"device", required_argument, nullptr, kDevice},
        {"chip", required_argument, nullptr, kChip},
        {"dump", required_argument, nullptr, kDump},
        {"log", required_argument, nullptr, kLog},
        {"log-all", no_argument, nullptr, kLogAll},
        {"link", required_argument, nullptr, kLink},
        {"pace", no_argument, nullptr, kPace},
        {"rx-timeout", required_argument, nullptr, kRxTimeout},
        {"busy", required_argument, nullptr, kBusy},
        {"xoff", required_argument, nullptr, kXoff},
        {"silent-after", required_argument, nullptr, kSilent},
        {"refuse-device", required_argument, nullptr, kRefuse},
        {"error", required_argument, nullptr, kError},
        {"nak-header", required_argument, nullptr, kNakHeader},
        {"nak-block", required_argument, nullptr, kNakBlock},
        {"stop-block", required_argument, nullptr, kStopBlock},
        {"bad-upload-check", required_argument, nullptr, kBadCheck},
        {"bad-upload-header", required_argument, nullptr, kBadHeader},
        {"stream-error", required_argument, nullptr, kStreamError},
        {"bad-read-check", required_argument, nullptr, kBadReadCheck},
        {"drop-read-record", required_argument, nullptr, kDropReadRecord},
        {"not-blank", required_argument, nullptr, kNotBlank},
        {"unplug-after", required_argument, nullptr, kUnplug},
        {"split-reply", required_argument, nullptr, kSplitReply},
        {"download-end", required_argument, nullptr, kDownloadEnd},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    help = false;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "h", options, nullptr)) != -1) {
        long n = 0;
        std::string arg = optarg ? optarg : "";
        switch (c) {
        case kModel:
            if (!ParseNumber(optarg, 10, n) || (n != 11 && n != 22 && n != 33)) {
                error = "--model must be 11, 22 or 33";
                return 0;
            }
            config.model = static_cast<int>(n);
            break;
        case kSpeed:
            if (!ParseNumber(optarg, 10, n) || (n != 9600 && n != 19200 && n != 38400)) {
                error = "--speed must be 9600, 19200 or 38400";
                return 0;
            }
            config.speed = static_cast<int>(n);
            break;
        case kFirmware:
            if (arg.empty() || arg.size() > 19) {
                error = "--firmware needs a text of 1 to 19 characters";
                return 0;
            }
            config.firmware = arg;
            break;
        case kDevice: {
            std::vector<std::string> parts = Split(arg, ',');
            if (!ParseNumber(parts[0].c_str(), 16, n) || n > 0xFF || parts.size() == 2 ||
                parts.size() > 3) {
                error = "--device needs CODE or CODE,MAKER,NAME with a hexadecimal code";
                return 0;
            }
            config.hasDevice = true;
            config.deviceCode = static_cast<uint8_t>(n);
            if (parts.size() == 3) {
                config.deviceMaker = parts[1];
                config.deviceName = parts[2];
            }
            break;
        }
        case kChip:
            config.chipFile = arg;
            break;
        case kDump:
            config.dumpFile = arg;
            break;
        case kLog:
            config.logFile = arg;
            break;
        case kLogAll:
            config.logAllBytes = true;
            break;
        case kLink:
            config.linkPath = arg;
            break;
        case kPace:
            config.pace = true;
            break;
        case kRxTimeout:
            if (!ParseNumber(optarg, 10, n) || n < 1 || n > 3600000) {
                error = "--rx-timeout needs milliseconds";
                return 0;
            }
            config.rxTimeoutMs = static_cast<int>(n);
            break;
        case kBusy:
            if (!ParseNumber(optarg, 10, n) || n > 600000) {
                error = "--busy needs milliseconds";
                return 0;
            }
            config.busyMs = static_cast<int>(n);
            break;
        case kXoff:
            if (!ParseNumber(optarg, 10, n) || n > 60000) {
                error = "--xoff needs milliseconds";
                return 0;
            }
            config.xoffMs = static_cast<int>(n);
            break;
        case kSilent:
            if (!ParseNumber(optarg, 10, config.silentAfter)) {
                error = "--silent-after needs a count";
                return 0;
            }
            break;
        case kRefuse:
            if (arg == "all") {
                config.refuseAll = true;
            } else if (ParseNumber(optarg, 16, n) && n <= 0xFF) {
                config.refusedCodes.push_back(static_cast<uint8_t>(n));
            } else {
                error = "--refuse-device needs a hexadecimal code or all";
                return 0;
            }
            break;
        case kSplitReply:
            if (!ParseSplitReply(arg, config)) {
                error = "--split-reply needs CMD=MS[@N] (two-letter command, 1 to 600000 ms)";
                return 0;
            }
            break;
        case kDownloadEnd:
            if (arg != "silent" &&
                (arg.size() != 2 || !std::isxdigit(static_cast<unsigned char>(arg[0])) ||
                 !std::isxdigit(static_cast<unsigned char>(arg[1])))) {
                error = "--download-end needs a two-digit status or silent";
                return 0;
            }
            config.downloadEnd = arg;
            break;
        case kError:
            if (!ParseForcedError(arg, config)) {
                error = "--error needs CMD=STATUS[,FIELD...][@N]";
                return 0;
            }
            break;
        case kNakHeader:
            if (!ParseNak(optarg, config.headerNak, config.headerNakCount)) {
                error = "--nak-header needs S:N or P:N";
                return 0;
            }
            break;
        case kNakBlock:
            if (!ParseNak(optarg, config.blockNak, config.blockNakCount)) {
                error = "--nak-block needs S:N or P:N";
                return 0;
            }
            break;
        case kStopBlock:
            if (!ParseNumber(optarg, 10, config.stopAtBlock) || config.stopAtBlock == 0) {
                error = "--stop-block needs a block number from 1";
                return 0;
            }
            break;
        case kBadCheck:
            if (!ParseNumber(optarg, 10, config.badUploadChecks)) {
                error = "--bad-upload-check needs a count";
                return 0;
            }
            break;
        case kBadHeader:
            if (!ParseNumber(optarg, 10, config.badUploadHeaders)) {
                error = "--bad-upload-header needs a count";
                return 0;
            }
            break;
        case kStreamError: {
            std::vector<std::string> parts = Split(arg, ':');
            if (parts.size() > 2 || !ParseNumber(parts[0].c_str(), 10, config.streamErrorAfter) ||
                (parts.size() == 2 && (parts[1] != "W" && parts[1] != "C" && parts[1] != "H"))) {
                error = "--stream-error needs N or N:W, N:C, N:H";
                return 0;
            }
            config.streamErrorKind = parts.size() == 2 ? parts[1][0] : 0;
            break;
        }
        case kBadReadCheck:
            if (!ParseNumber(optarg, 10, config.badReadCheck) || config.badReadCheck == 0) {
                error = "--bad-read-check needs a record number from 1";
                return 0;
            }
            break;
        case kDropReadRecord:
            if (!ParseNumber(optarg, 10, config.dropReadRecord) || config.dropReadRecord == 0) {
                error = "--drop-read-record needs a record number from 1";
                return 0;
            }
            break;
        case kNotBlank: {
            std::vector<std::string> parts = Split(arg, '=');
            long data = 0;
            if (parts.size() > 2 || !ParseNumber(parts[0].c_str(), 16, n) || n > 0x1FFFFF ||
                (parts.size() == 2 &&
                 (!ParseNumber(parts[1].c_str(), 16, data) || data > 0xFFFF))) {
                error = "--not-blank needs ADDR or ADDR=DATA in hexadecimal";
                return 0;
            }
            config.notBlank = true;
            config.notBlankAddress = static_cast<uint32_t>(n);
            config.notBlankData = static_cast<uint32_t>(data);
            break;
        }
        case kUnplug:
            if (!ParseNumber(optarg, 10, config.unplugAfter)) {
                error = "--unplug-after needs a count";
                return 0;
            }
            break;
        case kHelp:
        case 'h':
            help = true;
            return 1;
        default:
            error = std::string("unknown or incomplete option: ") +
                    (optind > 0 && optind <= argc ? argv[optind - 1] : "?");
            return 0;
        }
    }
    if (optind < argc) {
        error = std::string("unexpected argument: ") + argv[optind];
        return 0;
    }
    if (config.firmware.empty())
        config.firmware = SimDefaultFirmware(config.model);
    return 1;
}
