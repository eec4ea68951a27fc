// qvprog's device commands over the program's core: the connection and probe of link/, the device
// selection and range checks of devices/, and the launch and workers of operations/, with the
// launch host filled by the command line instead of dialogs and a progress window.
#include "cli/device_commands.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "buffer/image_buffer.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "cli/gang_run.h"
#include "cli/image_file.h"
#include "cli/option_parser.h"
#include "cli/port_result.h"
#include "cli/terminal_text.h"
#include "devices/device_catalogue.h"
#include "devices/device_search.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/programmer_link.h"
#include "devices/range_dialog.h"
#include "devices/selection_dialog.h"
#include "files/file_formats.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/device_launch.h"
#include "operations/launch_plan.h"
#include "operations/operation.h"
#include "buffer/checksums.h"
#include "operations/chip_differences.h"
#include "operations/safer_write.h"
#include "platform/settings_store.h"

namespace {
struct CommandSpec {
    const char *name;
    int commandId; // 0: probe
    bool takesFile;
    bool takesRange;
    const char *summary;
    const char *what;    // the help's description
    const char *example; // the help's example
};

const CommandSpec Specs[] = {
    {"probe", 0, false, false, "find the programmer: model, speed, firmware, remembered device",
     "Finds the programmer on the port as the program's connection does (the given speed\n"
     "first, then every model and speed in turn) and reports its model, line speed, firmware\n"
     "version and the device it remembers.\n",
     "qvprog probe --port /dev/ttyUSB0"},
    {"blank", CommandBlankCheck, false, false, "check that the chip is blank",
     "Checks that the chip is erased over the whole device, as Blank Check does.\n",
     "qvprog blank -p /dev/ttyUSB0 -d 27C256"},
    {"erase", CommandErase, false, false, "erase an EEPROM or flash chip electrically",
     "Erases the whole chip electrically, as Erase does (a UV EPROM is refused).\n",
     "qvprog erase -p /dev/ttyUSB0 -d MBM28C64"},
    {"read", CommandRead, true, true, "read the chip into FILE",
     "Reads the device range of the chip into the image at the buffer start, as Read does,\n"
     "and saves that part of the image to FILE (format by its extension or --format). With\n"
     "several ports each programmer's chip goes to its own file: FILE with the port's name\n"
     "before the extension (chip.hex on /dev/ttyUSB1: chip-ttyUSB1.hex).\n",
     "qvprog read -p /dev/ttyUSB0 -d 27C256 chip.hex"},
    {"write", CommandWrite, true, true, "write FILE to the chip",
     "Loads FILE into the image as Open does and writes the range to the chip, as Write does.\n",
     "qvprog write -p /dev/ttyUSB0 -d 27C256 firmware.hex"},
    {"program", CommandProgram, true, true, "blank check, write and verify FILE on the chip",
     "Loads FILE into the image and runs Program: blank check, write and verify in one go.\n",
     "qvprog program -p /dev/ttyUSB0 -p /dev/ttyUSB1 -d 27C256 firmware.s19"},
    {"checksum", CommandRead, true, true,
     "16-bit sum, CRC-32 and SHA-256 of FILE as loaded, or of the chip as read",
     "Prints the programmer's 16-bit sum, the CRC-32 (as crc32 prints it) and the SHA-256 (as\n"
     "sha256sum prints it) of a range of the image. With FILE and no port: FILE loaded as Open\n"
     "loads it, over --range (default: from the lowest to the highest address the file\n"
     "filled). With --port and no FILE: the chip read as Read reads it, over the range of the\n"
     "range options (the image span from the buffer start).\n",
     "qvprog checksum --range 0:7FFF firmware.hex"},
    {"verify", CommandCompare, true, true, "compare the chip with FILE",
     "Loads FILE into the image and compares the chip with the range, as Compare does.\n",
     "qvprog verify -p /dev/ttyUSB0 -d 27C256 -s 0 -e 3FFF firmware.bin"},
};

const char *const CommonOptions =
    "  -p, --port PATH         the programmer's serial port; give it several times to run the\n"
    "                          command on every programmer at once (gang)\n"
    "      --speed BAUD        line speed tried first: 9600, 19200 or 38400 (default 9600;\n"
    "                          the others are tried after it, as the program's connection does)\n"
    "      --high-speed        Quorvel-11: the \"Hi Speed\" communication mode (default Normal)\n"
    "      --reply-timeout S   give a programmer up after S seconds of silence in a long\n"
    "                          operation (default 900, as the program)\n"
    "  -q, --quiet             no progress and no messages, only the result\n"
    "      --json              the result as one JSON object per port on standard output\n"
    "  -h, --help              show this help\n";

const char *const DeviceOptions =
    "  -d, --device NAME       the device by its catalogue name, any case (qvprog devices\n"
    "                          lists them); without it, the device the programmer remembers\n"
    "  -m, --maker TEXT        the maker, where NAME is found under several makers\n";

const char *const RangeOptions =
    "  -s, --start ADDR        \"Device start\" of the range dialog (default: as it opens)\n"
    "  -e, --end ADDR          \"Device end\" (default: the device's last address)\n"
    "  -b, --buffer-start ADDR \"Buffer start\": where the range lies in the image (default 0)\n"
    "      --mode MODE         all (Normal), odd or even: every byte, or only the odd or even\n"
    "                          image bytes (default all)\n"
    "  -I, --format FMT        FILE's format: ihex, srec, tek or bin (default: when loading,\n"
    "                          guessed from its first byte as the program does; when saving,\n"
    "                          by its extension as qvprog convert does)\n"
    "      --offset ADDR       \"OffSet Address\" of the load or the save (default 0)\n"
    "  -y, --yes               answer Yes to the file readers' check-sum questions\n";

const char *const CropOptions =
    "      --crop              when part of FILE lies outside the 8 MiB image, load what fits\n"
    "                          and say how many bytes were left out (default: stop with exit 1,\n"
    "                          naming the addresses outside and the --offset that brings them\n"
    "                          in)\n";

const char *const WriteCheckOptions =
    "      --check-before-write  read the chip first and report every byte that would need a\n"
    "                          bit to go from 0 to 1 (count and addresses); stop there with exit\n"
    "                          3 unless --force is given\n"
    "      --force, --go-on    write even when the check found such bytes\n";

const char *const DifferenceOptions =
    "      --list-differences  after a verify difference, read the chip back and list every\n"
    "                          differing address (in --json: \"differences\")\n";

const char *const ChecksumOptions =
    "  -r, --range START:END   checksum of FILE: the image range, both ends included\n";

const char *const ExitCodesText =
    "Exit status: 0 success; 1 a file could not be read or written, part of FILE lies outside\n"
    "the image (without --crop), or the command was refused before the chip was touched; 2\n"
    "wrong usage (also a range that fails the range dialog's checks: \"Address Error.\"); 3\n"
    "chip fault (not blank, a verify difference, a write or erase error); 4 link fault (port,\n"
    "silent or garbled programmer); 5 several ports and not all succeeded.\n";

const std::vector<OptionSpec> OptionSpecs = {
    {'p', "port", true},        {0, "speed", true},        {0, "high-speed", false},
    {0, "reply-timeout", true}, {'d', "device", true},     {'m', "maker", true},
    {'s', "start", true},       {'e', "end", true},        {'b', "buffer-start", true},
    {0, "mode", true},          {'I', "format", true},     {0, "offset", true},
    {'y', "yes", false},        {'q', "quiet", false},     {0, "json", false},
    {'h', "help", false},       {0, "gang-member", false}, {0, "check-before-write", false},
    {0, "force", false},        {0, "go-on", false},       {0, "list-differences", false},
    {'r', "range", true},       {0, "crop", false}};

struct Options {
    std::vector<std::string> ports;
    int speed = 9600;
    bool highSpeed = false;
    long replyTimeoutMs = 0;
    std::string device, maker;
    std::optional<uint32_t> start, end, bufferStart;
    int mode = -1;
    int format = 0;
    uint32_t offset = 0;
    bool yes = false, quiet = false, json = false, gangMember = false;
    bool checkBeforeWrite = false, goOn = false, listDifferences = false, crop = false;
    bool haveImageRange = false;
    uint32_t imageFirst = 0, imageLast = 0;
    std::string file;
};

bool ParseImageRange(const std::string &text, uint32_t &first, uint32_t &last) {
    std::size_t sep = text.find_first_of(":,-");
    return sep != std::string::npos && ParseHexNumber(text.substr(0, sep), first) &&
           ParseHexNumber(text.substr(sep + 1), last);
}

const CommandSpec *FindSpec(const std::string &name) {
    for (const CommandSpec &s : Specs)
        if (name == s.name)
            return &s;
    return nullptr;
}

bool IsChecksum(const CommandSpec &spec) {
    return std::string(spec.name) == "checksum";
}

// The commands that load FILE into the image (checksum: when it is given a file).
bool LoadsFile(const CommandSpec &spec) {
    return spec.commandId == CommandWrite || spec.commandId == CommandProgram ||
           spec.commandId == CommandCompare || IsChecksum(spec);
}

void PrintHelp(const CommandSpec &spec) {
    std::printf("Usage: qvprog %s [options]%s\n\n%s\nOptions:\n", spec.name,
                IsChecksum(spec) ? " (FILE | --port PATH)"
                : spec.takesFile ? " FILE"
                                 : "",
                spec.what);
    std::fputs(CommonOptions, stdout);
    if (spec.commandId != 0)
        std::fputs(DeviceOptions, stdout);
    if (spec.takesRange)
        std::fputs(RangeOptions, stdout);
    if (LoadsFile(spec))
        std::fputs(CropOptions, stdout);
    if (spec.commandId == CommandWrite || spec.commandId == CommandProgram)
        std::fputs(WriteCheckOptions, stdout);
    if (spec.commandId == CommandWrite || spec.commandId == CommandProgram ||
        spec.commandId == CommandCompare)
        std::fputs(DifferenceOptions, stdout);
    if (IsChecksum(spec))
        std::fputs(ChecksumOptions, stdout);
    std::printf("\nAddresses are hexadecimal, with or without 0x. The range goes through the same\n"
                "checks as the program's range dialog.\n\n%s\nExample:\n  %s\n",
                ExitCodesText, spec.example);
}

int UsageError(const std::string &command, const std::string &text) {
    std::fprintf(stderr, "qvprog %s: %s\nTry 'qvprog %s --help'.\n", command.c_str(), text.c_str(),
                 command.c_str());
    return ExitUsage;
}

// Reads the options; a usage error's exit code, -1 when they are good, 0 after --help.
int ReadOptions(const CommandSpec &spec, const std::vector<std::string> &args, Options &o) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, OptionSpecs, options, operands, error))
        return UsageError(spec.name, error);
    for (const ParsedOption &p : options) {
        const std::string &v = p.value;
        auto hex = [&](std::optional<uint32_t> &into) {
            uint32_t value = 0;
            if (!ParseHexNumber(v, value))
                return false;
            into = value;
            return true;
        };
        if (p.name == "help") {
            PrintHelp(spec);
            return 0;
        } else if (p.name == "port") {
            o.ports.push_back(v);
        } else if (p.name == "speed") {
            if (v != "9600" && v != "19200" && v != "38400")
                return UsageError(spec.name, "speed '" + v + "' is not 9600, 19200 or 38400");
            o.speed = std::stoi(v);
        } else if (p.name == "high-speed") {
            o.highSpeed = true;
        } else if (p.name == "reply-timeout") {
            char *end = nullptr;
            double seconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400)
                return UsageError(spec.name, "'" + v + "' is no number of seconds");
            o.replyTimeoutMs = static_cast<long>(seconds * 1000);
        } else if (p.name == "device") {
            o.device = v;
        } else if (p.name == "maker") {
            o.maker = v;
        } else if (p.name == "start" || p.name == "end" || p.name == "buffer-start") {
            std::optional<uint32_t> &into = p.name == "start" ? o.start
                                            : p.name == "end" ? o.end
                                                              : o.bufferStart;
            if (!hex(into))
                return UsageError(spec.name,
                                  "'" + v + "' is no hexadecimal address (--" + p.name + ")");
        } else if (p.name == "mode") {
            if (v == "all" || v == "normal" || v == "ALL" || v == "Normal")
                o.mode = 0;
            else if (v == "odd" || v == "ODD")
                o.mode = 1;
            else if (v == "even" || v == "EVEN")
                o.mode = 2;
            else
                return UsageError(spec.name, "mode '" + v + "' is not all, odd or even");
        } else if (p.name == "format") {
            o.format = FormatFromName(v);
            if (o.format == 0)
                return UsageError(spec.name,
                                  "unknown format '" + v + "' (use ihex, srec, tek or bin)");
        } else if (p.name == "offset") {
            std::optional<uint32_t> value;
            if (!hex(value))
                return UsageError(spec.name, "'" + v + "' is no hexadecimal address (--offset)");
            o.offset = *value;
        } else if (p.name == "yes") {
            o.yes = true;
        } else if (p.name == "quiet") {
            o.quiet = true;
        } else if (p.name == "json") {
            o.json = true;
        } else if (p.name == "gang-member") {
            o.gangMember = true;
        } else if (p.name == "check-before-write") {
            o.checkBeforeWrite = true;
        } else if (p.name == "force" || p.name == "go-on") {
            o.goOn = true;
        } else if (p.name == "list-differences") {
            o.listDifferences = true;
        } else if (p.name == "crop") {
            o.crop = true;
        } else if (p.name == "range") {
            if (!ParseImageRange(v, o.imageFirst, o.imageLast))
                return UsageError(spec.name, "'" + v + "' is no range START:END in hexadecimal");
            o.haveImageRange = true;
        }
        bool writeCheck = p.name == "check-before-write" || p.name == "force" || p.name == "go-on";
        if (writeCheck && spec.commandId != CommandWrite && spec.commandId != CommandProgram)
            return UsageError(spec.name, "option --" + p.name + " is not one of this command's");
        bool listing = p.name == "list-differences";
        if (listing && spec.commandId != CommandWrite && spec.commandId != CommandProgram &&
            spec.commandId != CommandCompare)
            return UsageError(spec.name, "option --" + p.name + " is not one of this command's");
        if (p.name == "crop" && !LoadsFile(spec))
            return UsageError(spec.name, "option --crop is not one of this command's");
        if (p.name == "range" && !IsChecksum(spec))
            return UsageError(spec.name, "option --range is not one of this command's");
        bool rangeOption = p.name == "start" || p.name == "end" || p.name == "buffer-start" ||
                           p.name == "mode" || p.name == "format" || p.name == "offset" ||
                           p.name == "yes";
        if (rangeOption && !spec.takesRange)
            return UsageError(spec.name, "option --" + p.name + " is not one of this command's");
        if ((p.name == "device" || p.name == "maker") && spec.commandId == 0)
            return UsageError(spec.name, "option --" + p.name + " is not one of this command's");
    }
    if (IsChecksum(spec)) {
        // Either a file as loaded or the chip as read.
        if (operands.size() > 1)
            return UsageError(spec.name, "too many operands");
        if (operands.empty() == o.ports.empty())
            return UsageError(spec.name, "give FILE or --port PATH, not both");
        if (!operands.empty()) {
            o.file = operands[0];
            return -1;
        }
        if (o.haveImageRange)
            return UsageError(spec.name, "--range is for FILE; the chip's range is -s, -e, -b");
    }
    if (o.ports.empty())
        return UsageError(spec.name, "no port: give --port PATH");
    for (std::size_t i = 0; i < o.ports.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (o.ports[i] == o.ports[k])
                return UsageError(spec.name, "port " + o.ports[i] + " is given twice");
    if (IsChecksum(spec))
        return -1;
    if (spec.takesFile && operands.size() != 1)
        return UsageError(spec.name, operands.empty() ? "FILE is needed" : "too many operands");
    if (!spec.takesFile && !operands.empty())
        return UsageError(spec.name, "unexpected operand '" + operands[0] + "'");
    if (spec.takesFile)
        o.file = operands[0];
    return -1;
}

// The difference list goes into the result, not into a box.
void KeepDifferenceList(WindowRef, const std::string &) {}

// The port of the run: what ConnectProgrammer asks the COMMPORT dialog for in the program.
std::string RunPort;
int ChooseRunPort(WindowRef, std::string &name) {
    name = RunPort;
    return 1;
}

// The range dialog of the launch, filled from the command line.
const Options *RunOptions = nullptr;
DeviceUi *RunUi = nullptr;
bool RangeRefused = false;

std::string FieldText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

int CommandLineRange(WindowRef owner) {
    RangeDialogView view = OpenRangeDialog(OperationKind);
    RangeEntry entry{view.deviceStart, view.deviceEnd, view.bufferStart, view.rangeMode};
    if (RunOptions->start)
        entry.deviceStart = FieldText(*RunOptions->start);
    if (RunOptions->end)
        entry.deviceEnd = FieldText(*RunOptions->end);
    entry.bufferStart = FieldText(RunOptions->bufferStart.value_or(0));
    entry.checkedMode = RunOptions->mode >= 0 ? RunOptions->mode : 0;
    if (!RangeDialogOk(owner, entry)) {
        RangeRefused = true;
        return 0;
    }
    RunUi->SetTotalBytes(uint64_t{OperationRange.BufferEnd} - OperationRange.BufferStart + 1);
    return 1;
}

bool RunInline(WindowRef mainWindow, const std::string &text, OperationWorker worker) {
    Ui().SetProgressText(text);
    worker(mainWindow);
    RunUi->EndProgress();
    return true;
}

// Asks on the terminal which of several devices is meant; -1 when no answer picks one.
int AskWhichDevice(const std::vector<DeviceMatch> &found) {
    std::fprintf(stderr, "qvprog: several devices match:\n");
    for (std::size_t i = 0; i < found.size(); ++i)
        std::fprintf(stderr, "  %zu) %s %s (%s, %s, code %02X)\n", i + 1,
                     Cp932ToUtf8(Trim(found[i].makerName)).c_str(), found[i].parts.name.c_str(),
                     Trim(found[i].sizeLabel).c_str(), found[i].parts.type.c_str(),
                     found[i].parts.code);
    std::fprintf(stderr, "Which one (1-%zu)? ", found.size());
    std::string answer;
    if (!std::getline(std::cin, answer))
        return -1;
    int pick = std::atoi(answer.c_str());
    return pick >= 1 && pick <= static_cast<int>(found.size()) ? pick - 1 : -1;
}

// Chooses the named device as the selection dialog's Setting does and sends it to the programmer
// as Device Select does; -1 when it was taken, else the exit code.
int SelectNamedDevice(const Options &o, PortResult &r) {
    const DeviceCatalogue &catalogue = CatalogueForModel(ProgrammerModel);
    std::vector<DeviceMatch> found = FindDevice(catalogue, o.device, o.maker);
    if (found.empty()) {
        r = Fail(r, ExitUsage,
                 "no device '" + o.device + "'" + (o.maker.empty() ? "" : " of '" + o.maker + "'") +
                     " in the Quorvel-" + std::to_string(ProgrammerModel) +
                     " catalogue (see qvprog devices --model " + std::to_string(ProgrammerModel) +
                     ")");
        return r.exit;
    }
    std::size_t pick = 0;
    if (found.size() > 1) {
        bool interactive =
            !o.json && !o.gangMember && isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
        int asked = interactive ? AskWhichDevice(found) : -1;
        if (asked < 0) {
            std::string list;
            for (const DeviceMatch &m : found)
                list += (list.empty() ? "" : ", ") + Cp932ToUtf8(Trim(m.makerName)) + " " +
                        m.parts.name;
            r = Fail(r, ExitUsage,
                     "'" + o.device + "' names several devices: " + list +
                         "; give the whole name, or --maker");
            return r.exit;
        }
        pick = static_cast<std::size_t>(asked);
    }
    const DeviceMatch &m = found[pick];
    SelectionDialogOpened();
    MakerChosen(m.maker);
    SizeChosen(m.size);
    DeviceChosen(m.device);
    if (!TakeChosenDevice(nullptr, ProgrammerModel)) {
        r = Fail(r, ExitFailure, "");
        return r.exit;
    }
    ReplyFailed = 0;
    if (!SendDeviceSetup(nullptr)) {
        DeviceSelection.Selected = 0;
        r = Fail(r, ReplyFailed ? ExitLinkFault : ExitFailure, "");
        return r.exit;
    }
    return -1;
}

int OutcomeExit(OperationOutcome outcome) {
    switch (outcome) {
    case OperationOutcome::Succeeded:
        return ExitSuccess;
    case OperationOutcome::ChipFault:
        return ExitChipFault;
    case OperationOutcome::LinkFault:
        return ExitLinkFault;
    case OperationOutcome::Refused:
    case OperationOutcome::None:
        break;
    }
    return ExitFailure;
}

PortResult RunOnPort(const CommandSpec &spec, const Options &o, const std::string &port,
                     DeviceUi &ui) {
    PortResult r;
    SetUi(&ui);
    RunOptions = &o;
    RunUi = &ui;
    RangeRefused = false;
    // The settings file is the program's: the tool neither reads nor writes it.
    SettingsFilePresent = 0;
    RunPort = port;
    CommName = port;
    CommSpeed = o.speed;
    HighSpeedMode = o.highSpeed ? 1 : 0;
    SetPortChooser(ChooseRunPort);
    SetReplyWaitLimit(o.replyTimeoutMs);

    std::string error;
    if (spec.takesFile && !PrepareImage(error))
        return Fail(r, ExitFailure, error);
    if (spec.commandId == CommandWrite || spec.commandId == CommandProgram ||
        spec.commandId == CommandCompare) {
        LoadedFile loaded;
        if (!LoadImageFile(o.file, {o.format, o.offset, 0, o.quiet, o.crop}, loaded, error))
            return Fail(r, ExitFailure, error);
        r.file = o.file;
    }

    RenewLink(nullptr, PortChoice::AsSettingsFile);
    if (!LinkConfirmed)
        return Fail(r, ExitLinkFault, "");
    r.linked = true;

    if (o.device.empty() || spec.commandId == 0) {
        // The device the programmer remembers, as after a connection in the program.
        RestoreDeviceSelection(nullptr);
    } else if (SelectNamedDevice(o, r) >= 0) {
        return r;
    }
    r.haveDevice = DeviceSelection.Selected != 0;
    if (spec.commandId == 0) {
        r.seconds = NowSeconds() - r.started;
        return r;
    }
    if (!DeviceSelection.Selected)
        return Fail(r, ExitUsage,
                    "the programmer remembers no device: name one with -d (qvprog devices)");

    if (spec.commandId == CommandBlankCheck)
        ui.SetTotalBytes(uint64_t{DeviceSelection.DeviceLastAddress} + 1);
    // The safer write's checks, as the program's own setting turns them on; the question before
    // the write is answered by --force.
    const bool writes = spec.commandId == CommandWrite || spec.commandId == CommandProgram;
    CheckChipBeforeWrite = writes && o.checkBeforeWrite ? 1 : 0;
    ListEveryDifference = (writes || spec.commandId == CommandCompare) && o.listDifferences;
    LastUnwritable = {};
    LastDifferences = {};
    SetDifferenceListShower(KeepDifferenceList);
    ui.SetAnswer(o.goOn, "--force");
    RunDeviceCommand(nullptr, spec.commandId, LaunchHost{CommandLineRange, RunInline});
    r.checkedBeforeWrite = CheckChipBeforeWrite != 0;
    r.unwritable = LastUnwritable;
    r.listedDifferences = ListEveryDifference != 0 && LastDifferences.count > 0;
    r.differences = LastDifferences;
    r.operation = LastOperation;
    r.haveRange = spec.takesRange && !RangeRefused;
    r.range = OperationRange;
    r.seconds = NowSeconds() - r.started;
    if (RangeRefused)
        return Fail(r, ExitUsage, RangeAddressError);
    int exit = OutcomeExit(LastOperation.outcome);
    // The device set-up before a blank check reads a programmer that went silent as a refusal.
    if (LastOperation.outcome == OperationOutcome::Refused && ReplyFailed)
        exit = ExitLinkFault;
    if (exit != ExitSuccess)
        return Fail(r, exit, LastOperation.message);
    r.message = LastOperation.message;
    if (spec.takesRange)
        r.bytes = uint64_t{OperationRange.BufferEnd} - OperationRange.BufferStart + 1;
    if (IsChecksum(spec)) {
        r.haveChecksums = true;
        r.checksums =
            ChecksumRange(ImageBuffer, OperationRange.BufferStart, OperationRange.BufferEnd);
        return r;
    }
    if (spec.commandId == CommandRead) {
        r.file = o.file;
        if (!SaveImageRange(o.file, o.format, OperationRange.BufferStart, OperationRange.BufferEnd,
                            o.offset, error))
            return Fail(r, ExitFailure, error);
    }
    return r;
}

// qvprog checksum FILE: the file as Open loads it, no programmer.
int RunFileChecksum(const Options &o) {
    DeviceUi ui(ProgressStyle::None, o.yes, "");
    SetUi(&ui);
    std::string error;
    LoadedFile loaded;
    bool ok = PrepareImage(error) &&
              LoadImageFile(o.file, {o.format, o.offset, 0, o.quiet, o.crop}, loaded, error);
    SetUi(nullptr);
    if (!o.quiet)
        for (const std::string &note : ui.Notes())
            std::fprintf(stderr, "qvprog: %s\n", Cp932ToUtf8(OneLine(note)).c_str());
    auto fail = [&](int exit, const std::string &text) {
        if (o.json)
            std::printf("{\"file\":%s,\"command\":\"checksum\",\"result\":\"%s\","
                        "\"exit\":%d,\"message\":%s}\n",
                        JsonString(o.file).c_str(), exit == ExitUsage ? "usage" : "failed", exit,
                        JsonString(text).c_str());
        else
            std::fprintf(stderr, "qvprog: error: %s\n", text.c_str());
        return exit;
    };
    if (!ok)
        return fail(ExitFailure, error);
    uint32_t first = o.imageFirst, last = o.imageLast;
    if (!o.haveImageRange) {
        if (!loaded.storedAny)
            return fail(ExitFailure, "'" + o.file + "' put no bytes into the image; give --range");
        first = loaded.low;
        last = loaded.high;
    }
    if (first > last || last > ImageLastAddress)
        return fail(ExitUsage, "range " + HexText(first) + "-" + HexText(last) +
                                   " is not within the image 0x0-0x7FFFFF with its start not "
                                   "above its end");
    ImageChecksums sums = ChecksumRange(ImageBuffer, first, last);
    if (o.json)
        std::printf("{\"file\":%s,\"command\":\"checksum\",\"result\":\"ok\",\"exit\":0%s}\n",
                    JsonString(o.file).c_str(), ChecksumJson(sums).c_str());
    else
        std::printf("%s: image %s-%s\n%s\n", o.file.c_str(), HexText(first).c_str(),
                    HexText(last).c_str(), ChecksumText(sums).c_str());
    return ExitSuccess;
}

int RunSingle(const CommandSpec &spec, const Options &o) {
    const std::string &port = o.ports.front();
    ProgressStyle style = o.quiet || o.gangMember ? ProgressStyle::None
                          : isatty(STDERR_FILENO) ? ProgressStyle::Bar
                                                  : ProgressStyle::Lines;
    DeviceUi ui(style, o.yes, o.gangMember ? port + ": " : "");
    PortResult r = RunOnPort(spec, o, port, ui);
    CloseProgrammerPort();
    SetUi(nullptr);
    r.notes = ui.Notes();
    // A fault without a text of its own is told by the boxes on the way: the first of a link
    // fault (what went wrong first), the last of any other.
    if (r.exit != ExitSuccess && r.message.empty() && !r.notes.empty())
        r.message = r.exit == ExitLinkFault ? r.notes.front() : r.notes.back();
    if (!o.quiet)
        for (const std::string &note : r.notes)
            if (r.message.empty() || note.rfind(r.message, 0) != 0)
                std::fprintf(stderr, "qvprog: %s: %s\n", port.c_str(),
                             Cp932ToUtf8(OneLine(note)).c_str());
    if (o.gangMember) {
        std::printf("%s\n%s\n", JsonResult(spec.name, port, r).c_str(),
                    HumanResult(spec.name, spec.commandId, port, r).c_str());
    } else if (o.json) {
        std::printf("%s\n", JsonResult(spec.name, port, r).c_str());
    } else {
        std::printf("%s\n", HumanResult(spec.name, spec.commandId, port, r).c_str());
    }
    return r.exit;
}

// The member's arguments: the options as read, one port, and the file (per port for a read).
std::vector<std::string> MemberArgs(const CommandSpec &spec, const std::vector<std::string> &args,
                                    const Options &o, const std::string &port) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    ParseOptions(args, 1, OptionSpecs, options, operands, error);
    std::vector<std::string> member = {spec.name};
    for (const ParsedOption &p : options) {
        if (p.name == "port")
            continue;
        bool takesValue = false;
        for (const OptionSpec &s : OptionSpecs)
            if (p.name == s.longName)
                takesValue = s.takesValue;
        member.push_back("--" + p.name + (takesValue ? "=" + p.value : ""));
    }
    member.push_back("--port=" + port);
    member.push_back("--gang-member");
    if (spec.takesFile && !o.file.empty()) {
        member.push_back("--");
        member.push_back(spec.commandId == CommandRead ? PerPortFileName(o.file, port) : o.file);
    }
    return member;
}
} // namespace

const std::vector<DeviceCommandInfo> &DeviceCommandList() {
    static const std::vector<DeviceCommandInfo> list = [] {
        std::vector<DeviceCommandInfo> l;
        for (const CommandSpec &s : Specs) {
            l.push_back({s.name, s.summary});
            if (s.commandId == 0)
                l.push_back({"devices", "list or search the device catalogues"});
        }
        return l;
    }();
    return list;
}

int RunDeviceCommandLine(const std::vector<std::string> &args) {
    const CommandSpec *spec = FindSpec(args[0]);
    if (spec == nullptr)
        return ExitUsage;
    Options o;
    int read = ReadOptions(*spec, args, o);
    if (read >= 0)
        return read;
    if (o.ports.size() > 1) {
        if (o.gangMember)
            return UsageError(spec->name, "a gang member takes one port");
        return RunGang(
            spec->name, o.ports,
            [&](const std::string &port) { return MemberArgs(*spec, args, o, port); }, o.json,
            o.quiet);
    }
    if (IsChecksum(*spec) && !o.file.empty())
        return RunFileChecksum(o);
    return RunSingle(*spec, o);
}
