// The table of qvprog's commands, and the help texts made from it.
#include "cli/command_table.h"

#include "cli/convert_command.h"
#include "cli/device_commands.h"
#include "cli/exit_codes.h"
#include "cli/help_lines.h"
#include "cli/job_commands.h"
#include "cli/job_options.h"
#include "cli/log_command.h"
#include "files/format_words.h"
#include "operations/launch/launch_plan.h"
#include "platform/console.h"
#include "platform/visible_text.h"

namespace {
// How the help names the format a file of no known extension is saved as.
const std::string FallbackProse = FindFileFormat(FallbackFileFormat)->inProse;

// The help texts that list the formats, from the format table.
const std::string DeviceFormatHelp = HelpLines(
    "  -I, --format FMT        ",
    "FILE's format: " + FormatNamesText() +
        " (default: when loading, guessed from its first byte as the program does, and a FILE "
        "named as a text format it does not start as is refused; when saving, by its extension, " +
        FallbackProse + " for one that names none)");
// ConvertOptions keeps only the c_str() pointer of this string, so the string has to be defined
// above that group and must stay unchanged while the program runs. Objects at namespace scope are
// initialised from top to bottom within a file; moved below ConvertOptions, the pointer would be
// taken from a string not yet built.
const std::string InputFormatHelp = HelpLines(
    "  -I, --input-format FMT    ",
    "format of INPUT (default: guessed from its first byte as the program does, after a byte "
    "order mark and blank lines: " +
        FirstByteGuessText() + "; an INPUT named " + TextExtensionsText() +
        " that does not start as that format is refused)");
// The lead text is 28 characters wide, which is the column where the handwritten texts of
// ConvertOptions begin; the device options begin theirs at 26. An option added to either list
// needs the matching width to line up. The rule told here is stricter than the one for --format of
// the device commands, where an extension that names no format falls back to a default one.
const std::string OutputFormatHelp =
    HelpLines("  -O, --output-format FMT   ",
              "format of OUTPUT (default: by its extension: " + OutputExtensionsText() +
                  "; any other extension is refused)");
// Table holds a pointer into this string as the summary of convert, so it too must be built before
// Table. PrintToolHelp prints it on one line after the command name, with no wrapping of its own.
const std::string ConvertSummary = "convert a data file between " + FormatProseText();
// The two calls of FormatProseText split the formats into those that use the offsets and those
// that ignore them, so these sentences follow the format table. The limit of 0xFFFFF is typed by
// hand: a segment record gives a 16-bit base that is multiplied by 16, so base F000 with offset
// FFFF reaches F0000 + FFFF = FFFFF.
const std::string ConvertNotes =
    HelpLines("", "FMT is " + FormatNamesWithAliasesText() + ".") +
    HelpLines("", "Addresses are hexadecimal, with or without 0x. " + FormatProseText(true) +
                      " use the offsets; " + FormatProseText(false) +
                      " ignore them, with a warning. Intel HEX output whose file addresses "
                      "pass 0xFFFFF is written with extended linear address records (type 04); "
                      "below that, with segment records (type 02). Intel HEX input takes both.");

// The options of every device command.
const OptionGroup LinkOptions = {
    {'p', "port", true,
     "  -p, --port PATH         the programmer's serial port (/dev/ttyUSB0; on Windows COM3 or\n"
     "                          \\\\.\\COM12); give it several times to run the command on\n"
     "                          every programmer at once (gang)\n"},
    {0, "speed", true,
     "      --speed BAUD        line speed tried first: 9600, 19200 or 38400 (default 9600;\n"
     "                          the others are tried after it, as the program's connection "
     "does)\n"},
    {0, "high-speed", false,
     "      --high-speed        Quorvel-11: the \"Hi Speed\" communication mode (default "
     "Normal)\n"},
    {0, "reply-timeout", true,
     "      --reply-timeout S   give a programmer up after S seconds of silence in a long\n"
     "                          operation (default 900, as the program)\n"},
    {0, "stall-limit", true,
     "      --stall-limit S     with several ports: stop the run on a port where no byte has\n"
     "                          moved for S seconds, and count it a link fault (default: the\n"
     "                          reply timeout and 300)\n"},
    {'q', "quiet", false,
     "  -q, --quiet             no progress and no messages, only the result\n"},
    {0, "json", false,
     "      --json              the result as one JSON object per port on standard output\n"},
    {'h', "help", false, "  -h, --help              show this help\n"},
    // A gang's own run of one port (cli/gang_run.h).
    {0, "gang-member", false, nullptr},
};

// Every device command but probe, which takes the device the programmer remembers.
const OptionGroup DeviceChoiceOptions = {
    {'d', "device", true,
     "  -d, --device NAME       the device by its catalogue name, any case (qvprog devices\n"
     "                          lists them); without it, the device the programmer remembers\n"},
    {'m', "maker", true,
     "  -m, --maker TEXT        the maker, where NAME is found under several makers\n"},
    {0, "byte-order", true,
     "      --byte-order ORDER  16-bit devices: evenlow (each even image byte is the low half\n"
     "                          of its word) or evenhigh, the option dialog's choice (default:\n"
     "                          evenlow with -d, else as the programmer remembers it)\n"},
};

// The commands that move a range between the chip and the image.
const OptionGroup RangeOptions = {
    {'s', "start", true,
     "  -s, --start ADDR        \"Device start\" of the range dialog (default: as it opens)\n"},
    {'e', "end", true,
     "  -e, --end ADDR          \"Device end\" (default: the device's last address)\n"},
    {'b', "buffer-start", true,
     "  -b, --buffer-start ADDR \"Buffer start\": where the range lies in the image (default 0)\n"},
    {0, "mode", true,
     "      --mode MODE         all (Normal), odd or even: every byte, or only the odd or even\n"
     "                          image bytes (default all)\n"},
    {'I', "format", true, DeviceFormatHelp.c_str()},
    {0, "offset", true,
     "      --offset ADDR       \"OffSet Address\" of the load or the save (default 0)\n"},
    {'y', "yes", false,
     "  -y, --yes               answer Yes to the file readers' check-sum questions\n"},
};

// The commands that load FILE.
const OptionGroup CropOptions = {
    {0, "crop", false,
     "      --crop              when part of FILE lies outside the 8 MiB image, load what fits\n"
     "                          and say how many bytes were left out (default: stop with exit 1,\n"
     "                          naming the addresses outside and the --offset that brings them\n"
     "                          in)\n"},
};

// Programming a cell can turn a 1 into a 0 but not back, which is why the check looks for bits
// going from 0 to 1. A chip byte F0 that should become 0F needs its low four bits raised and is
// reported; an erased FF can take any value. The entry go-on exists so that the parser knows the
// name, and its help is null because the line of --force already shows both spellings.
const OptionGroup WriteCheckOptions = {
    {0, "check-before-write", false,
     "      --check-before-write  read the chip first and report every byte that would need a\n"
     "                          bit to go from 0 to 1 (count and addresses); stop there with exit\n"
     "                          3 unless --force is given\n"},
    {0, "force", false, "      --force, --go-on    write even when the check found such bytes\n"},
    {0, "go-on", false, nullptr},
};

// This is a group of its own because program takes it and write does not. The parser still knows
// --erase after write, since ParserOptions joins the options of the device commands; TakesOption
// is what tells the two commands apart.
const OptionGroup EraseOptions = {
    {0, "erase", false,
     "      --erase             erase an EEPROM or flash chip first: erase, blank check, write\n"
     "                          and verify in one run (a UV EPROM is refused, exit 1)\n"},
};

// The commands that compare the chip with the image.
const OptionGroup DifferenceOptions = {
    {0, "list-differences", false,
     "      --list-differences  after a verify difference, read the chip back and list every\n"
     "                          differing address (in --json: \"differences\")\n"},
    {0, "read-back", false,
     "      --read-back         after the programmer's own verify, read the chip back over the\n"
     "                          line and compare it with the image in the PC (a Quorvel-11 runs\n"
     "                          a compare stream); a difference ends with exit 3\n"},
};

// A read believed only when a second reading agrees with it.
const OptionGroup ReadBackOptions = {
    {0, "read-back", false,
     "      --read-back         read the chip a second time and compare it with the first\n"
     "                          reading in the PC (a Quorvel-11 runs a compare stream); catches\n"
     "                          damage on the line that no check sum shows; a difference ends\n"
     "                          with exit 4 and nothing saved\n"},
};

// Both ends count, so 0:7FFF covers 7FFF + 1 = 8000 hexadecimal, or 32768 bytes. These are
// addresses of the image, whereas --start and --end of RangeOptions, which checksum also lists,
// are addresses of the device.
const OptionGroup ChecksumOptions = {
    {'r', "range", true,
     "  -r, --range START:END   checksum of FILE: the image range, both ends included\n"},
};

// Shared by the commands that run through RunDeviceCommandLine, including probe, which has no
// range options. The text ends with its own newline, and PrintCommandHelp adds another to leave a
// blank line before the exit status.
const char *const DeviceNotes =
    "Addresses are hexadecimal, with or without 0x. The range goes through the same\n"
    "checks as the program's range dialog.\n";

// The numbers are typed into the text and do not follow the constants of cli/exit_codes.h.
// PrintToolHelp repeats most of this wording and the run command has its own variant, so a change
// of a code's meaning has to be made in each of them. A range that fails the checks counts as
// wrong usage, 2, although the command is also refused before the chip is touched.
const char *const DeviceExitStatus =
    "Exit status: 0 success; 1 a file could not be read or written, part of FILE lies outside\n"
    "the image (without --crop), or the command was refused before the chip was touched; 2\n"
    "wrong usage (also a range that fails the range dialog's checks: \"Address Error.\"); 3\n"
    "chip fault (not blank, a verify difference, a write or erase error); 4 link fault (port,\n"
    "silent or garbled programmer); 5 several ports and not all succeeded; 6 cancelled by\n"
    "Ctrl-C between blocks or records (a second Ctrl-C ends at once).\n";

// The devices command is parsed with this list alone, so -m and --json can have a meaning of their
// own here: -m filters by a part of the maker's name, while for a device command it settles which
// maker is meant. In the byte escapes of the maker text, a hexadecimal escape runs on for as long
// as hexadecimal digits follow, so a digit or a letter from A to F placed right after one would
// become part of it.
const OptionGroup DevicesOptions = {
    {0, "model", true,
     "      --model MODEL   11, 22 or 33; may be given several times (default: all three)\n"},
    {'m', "maker", true,
     "  -m, --maker TEXT    only makers whose name contains TEXT, in any case (full-width\n"
     "                      letters as their ASCII ones: TI finds \xEF\xBC\xB4\xEF\xBC\xA9)\n"},
    {0, "json", false, "      --json          one JSON object per device on standard output\n"},
    {0, "search", true,
     "      --search TEXT   the same as TEXT: devices whose name contains it, in any case\n"},
    {'h', "help", false, "  -h, --help          show this help\n"},
};

// ParserOptions adds nothing to what a command lists, so even a command without options of its own
// needs this entry for --help to be known to the parser and shown in its help.
const OptionGroup HelpOnlyOptions = {
    {'h', "help", false, "  -h, --help          show this help\n"},
};

// -I stands for input-format here and for format in RangeOptions. The two do not clash because
// convert is parsed with its own list. --offset serves both the load and the save, and the two
// longer names serve one side each. With --input-offset 8000 and --buffer-start 100, file address
// 8010 lands at image address 110, and file address 7FFF is ignored.
const OptionGroup ConvertOptions = {
    {'I', "input-format", true, InputFormatHelp.c_str()},
    {'O', "output-format", true, OutputFormatHelp.c_str()},
    {0, "offset", true,
     "      --offset ADDR         \"OffSet Address\" for the load and the save (default 0)\n"},
    {0, "input-offset", true,
     "      --input-offset ADDR   offset for the load only: file address ADDR lands at the\n"
     "                            buffer start, lower file addresses are ignored\n"},
    {0, "output-offset", true,
     "      --output-offset ADDR  offset for the save only: added to every image address\n"},
    {'b', "buffer-start", true,
     "  -b, --buffer-start ADDR   \"Buffer Start Address\" of the load (default 0)\n"},
    {'r', "range", true,
     "  -r, --range START:END     image range to save, both ends included (default: from the\n"
     "                            lowest to the highest image address the load stored)\n"},
    {0, "crop", false,
     "      --crop                when part of INPUT lies outside the 8 MiB image, convert\n"
     "                            what fits and say how many bytes were left out (default:\n"
     "                            stop with exit 1, naming the addresses outside and the\n"
     "                            offset that would bring them in)\n"},
    {'y', "yes", false,
     "  -y, --yes                 answer Yes to the readers' checksum questions and read on\n"
     "                            (default: No, which ends the load and fails the command)\n"},
    {'v', "verbose", false, "  -v, --verbose             tell what was read and written\n"},
    {'q', "quiet", false,
     "  -q, --quiet               keep the readers' and writers' warnings quiet\n"},
    {'h', "help", false, "  -h, --help                show this help\n"},
};

// A first member of 0 marks an option without a short letter, as the help texts show; only help
// has one here. --json gives a single object for the whole report, unlike the device commands,
// which give one per port.
const OptionGroup LogOptions = {
    {0, "log", true,
     "      --log WHERE   the production log: an SQLite file, or a PostgreSQL server as\n"
     "                    postgresql://USER@HOST/DATABASE (default: the job's own log)\n"},
    {0, "job", true,
     "      --job NAME    the job's name, to read a log without its job file (with --log)\n"},
    {0, "other-tables", false,
     "      --other-tables  read a log whose database holds tables of others too\n"},
    {0, "since", true,
     "      --since DATE  only the chips from DATE on: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], UTC\n"},
    {0, "csv", false,
     "      --csv         the chips as CSV: a header line, then one line per chip\n"},
    {0, "json", false, "      --json        the whole report as one JSON object\n"},
    {'h', "help", false, "  -h, --help        show this help\n"},
};

// Entries are filled by position, and their order is the order of the command list in
// PrintToolHelp. The operands text starts with a space because it is printed directly after
// "[options]". The option groups are kept as pointers and printed in the order given. The run
// function also sorts the commands: RunDeviceCommandLine marks those that share one parser list.
// After it come the operation's constant, 0 for probe and CommandRead for both read and checksum,
// and a flag that is true for the device commands with a FILE operand. Only job fills the last
// field, with its action words.
const std::vector<CommandEntry> Table = {
    {"probe",
     "find the programmer: model, speed, firmware, remembered device",
     "",
     "Finds the programmer on the port as the program's connection does (the given speed\n"
     "first, then every model and speed in turn) and reports its model, line speed, firmware\n"
     "version and the device it remembers.\n",
     {&LinkOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog probe --port /dev/ttyUSB0",
     RunDeviceCommandLine,
     0,
     false},
    {"devices",
     "list or search the device catalogues",
     " [TEXT]",
     "Lists the devices of a programmer model's catalogue, as the Device Select dialog offers\n"
     "them: maker, size, name, type (EP UV-erasable EPROM, EE EEPROM, FE flash) and the device\n"
     "code. With TEXT, only the devices whose name contains it, in any case, under any maker.\n",
     {&DevicesOptions},
     nullptr,
     "Exit status: 0 at least one device listed; 1 none matched; 2 wrong usage.\n",
     "qvprog devices --model 22 27c256",
     RunDevicesCommand,
     0,
     false},
    {"ports",
     "list the serial ports this machine has",
     "",
     "Lists the serial ports this machine has, one a line, by the names --port takes: on\n"
     "Windows the system's list of COM ports (COM1, COM12, ...), on Linux the terminal devices\n"
     "with hardware behind them (/dev/ttyS0 with a UART, /dev/ttyUSB0, /dev/ttyACM0, ...).\n",
     {&HelpOnlyOptions},
     nullptr,
     "Exit status: 0 the list, empty when there is none; 2 wrong usage.\n",
     "qvprog ports",
     RunPortsCommand,
     0,
     false},
    {"blank",
     "check that the chip is blank",
     "",
     "Checks that the chip is erased over the whole device, as Blank Check does.\n",
     {&LinkOptions, &DeviceChoiceOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog blank -p /dev/ttyUSB0 -d 27C256",
     RunDeviceCommandLine,
     CommandBlankCheck,
     false},
    {"erase",
     "erase an EEPROM or flash chip electrically",
     "",
     "Erases the whole chip electrically, as Erase does (a UV EPROM is refused).\n",
     {&LinkOptions, &DeviceChoiceOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog erase -p /dev/ttyUSB0 -d MBM28C64",
     RunDeviceCommandLine,
     CommandErase,
     false},
    {"read",
     "read the chip into FILE",
     " FILE",
     "Reads the device range of the chip into the image at the buffer start, as Read does,\n"
     "and saves that part of the image to FILE (format by its extension or --format). With\n"
     "several ports each programmer's chip goes to its own file: FILE with the port's name\n"
     "before the extension (chip.hex on /dev/ttyUSB1: chip-ttyUSB1.hex).\n",
     {&LinkOptions, &DeviceChoiceOptions, &RangeOptions, &ReadBackOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog read -p /dev/ttyUSB0 -d 27C256 chip.hex",
     RunDeviceCommandLine,
     CommandRead,
     true},
    {"write",
     "write FILE to the chip",
     " FILE",
     "Loads FILE into the image as Open does and writes the range to the chip, as Write does.\n",
     {&LinkOptions, &DeviceChoiceOptions, &RangeOptions, &CropOptions, &WriteCheckOptions,
      &DifferenceOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog write -p /dev/ttyUSB0 -d 27C256 firmware.hex",
     RunDeviceCommandLine,
     CommandWrite,
     true},
    {"program",
     "blank check, write and verify FILE on the chip",
     " FILE",
     "Loads FILE into the image and runs Program: blank check, write and verify in one go.\n",
     {&LinkOptions, &DeviceChoiceOptions, &RangeOptions, &CropOptions, &EraseOptions,
      &WriteCheckOptions, &DifferenceOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog program -p /dev/ttyUSB0 -p /dev/ttyUSB1 -d 27C256 firmware.s19",
     RunDeviceCommandLine,
     CommandProgram,
     true},
    {"checksum",
     "16-bit sum, CRC-32 and SHA-256 of FILE as loaded, or of the chip as read",
     " (FILE | --port PATH)",
     "Prints the programmer's 16-bit sum, the CRC-32 (as crc32 prints it) and the SHA-256 (as\n"
     "sha256sum prints it) of a range of the image. With FILE and no port: FILE loaded as Open\n"
     "loads it, over --range (default: from the lowest to the highest address the file\n"
     "filled). With --port and no FILE: the chip read as Read reads it, over the range of the\n"
     "range options (the image span from the buffer start).\n",
     {&LinkOptions, &DeviceChoiceOptions, &RangeOptions, &CropOptions, &ChecksumOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog checksum --range 0:7FFF firmware.hex",
     RunDeviceCommandLine,
     CommandRead,
     true},
    {"verify",
     "compare the chip with FILE",
     " FILE",
     "Loads FILE into the image and compares the chip with the range, as Compare does.\n",
     {&LinkOptions, &DeviceChoiceOptions, &RangeOptions, &CropOptions, &DifferenceOptions},
     DeviceNotes,
     DeviceExitStatus,
     "qvprog verify -p /dev/ttyUSB0 -d 27C256 -s 0 -e 3FFF firmware.bin",
     RunDeviceCommandLine,
     CommandCompare,
     true},
    {"job",
     "write a production job file, show one, seal one with its SHA-256, or tie it to its log",
     " (new JOB --model MODEL -d NAME --file FILE [options] | show JOB | seal JOB"
     " | new-log JOB [--log WHERE] | adopt-log JOB [--log WHERE])",
     "new writes JOB: the programmer model, the device, the range, the data file, the steps for\n"
     "every chip, a serial number rule and where the production log is. The job expects the\n"
     "CRC-32, SHA-256 and 16-bit sum of the image range as FILE loads now; qvprog run writes\n"
     "nothing while the data file gives other checksums. new also makes the job's log (or takes\n"
     "the one there) and records its identity in JOB: run uses that log only, never a missing,\n"
     "copied, moved or other one. show prints JOB as it is understood, with the checksums it\n"
     "expects and those of the image as its data file loads now, and checks its log. seal\n"
     "adds the SHA-256 of the image range to a JOB that lacks it (run refuses such a job), when\n"
     "the data file gives every checksum JOB expects now.\n"
     "new-log makes a new log for JOB where it names none or none is left (its serial numbers\n"
     "start again at the first); adopt-log makes the log at WHERE (or the job's) the job's own,\n"
     "a log moved on purpose or one of an older qvprog (its numbering goes on).\n",
     {&JobNewOptions},
     "JOB is a text file of sections and Key=Value lines (; starts a comment); see the user\n"
     "guide, \"Production jobs\". Addresses are hexadecimal, serial numbers decimal.\n",
     "Exit status: 0 done (show: the checksums match); 1 a file could not be read or written,\n"
     "JOB exists (without --force), the job's data file is missing, or (show) the checksums\n"
     "differ; 2 wrong usage, or a job file that cannot be used (each fault named with its\n"
     "line).\n",
     "qvprog job new boot.qvjob --model 33 -d Am28F256 --file boot.hex --erase --serial-at 7FF0",
     RunJobCommand,
     0,
     false,
     "new show seal new-log adopt-log"},
    {"run",
     "program chips as a job file says, with serial numbers and a production log",
     " JOB",
     "Loads JOB and its data file and checks the image against the checksums JOB expects; when\n"
     "one differs it says which, with both values, and nothing is sent to any programmer. Then\n"
     "for each port: the next serial number from the production log, the chip's own copy of\n"
     "the image with that number in place, the job's steps (erase, blank check, write or\n"
     "program, verify) as the device commands run them, and one record in the log. The number\n"
     "is kept as used when the chip passed and as spoiled when it did not, in one transaction\n"
     "with the chip's record; no number is handed out twice. The log must be the one JOB\n"
     "records: a missing, moved, copied or other log stops the run before any port (see job\n"
     "adopt-log and job new-log), as do serial numbers that would not fit, an erase of a UV\n"
     "EPROM and a log that cannot be written. A chip whose record the log does not take\n"
     "once the run is under way waits in the journal beside JOB (boot.qvjob keeps\n"
     "boot.qvjournal) and goes into the log when it answers.\n",
     {&JobRunOptions},
     nullptr,
     "Exit status: as the device commands': 0 every chip good; 1 a file could not be read,\n"
     "the job's data file is missing, the checksums differ, or the run was refused before a\n"
     "chip was touched (a UV EPROM to erase, another programmer model, the job's log missing or\n"
     "not its own, a number that would not fit); 2 wrong usage or a job\n"
     "file that cannot be used; 3 chip fault; 4 link fault; 5 several ports and not all\n"
     "succeeded. With --repeat: 0 when every chip was good, else the code of the last round\n"
     "that failed.\n",
     "qvprog run boot.qvjob -p /dev/ttyUSB0 -p /dev/ttyUSB1 --repeat",
     RunJobRun,
     0,
     false},
    {"convert",
     ConvertSummary.c_str(),
     " INPUT OUTPUT",
     "Loads INPUT into an 8 MiB image erased to FF, exactly as the program's Open does, and\n"
     "saves a range of the image to OUTPUT exactly as its Save does. OUTPUT is replaced only\n"
     "once it has been written completely.\n",
     {&ConvertOptions},
     ConvertNotes.c_str(),
     "Exit status: 0 done; 1 INPUT could not be read or is malformed, part of it lies outside\n"
     "the image (without --crop), or the range cannot be written to OUTPUT (nothing is written\n"
     "then); 2 wrong usage.\n",
     "qvprog convert -I bin -O ihex --range 0:7FFF dump.bin dump.hex",
     RunConvertCommand,
     0,
     false},
    {"log",
     "a production job's log: yield, serial numbers and every chip",
     " [JOB]",
     "Reads the production log of the job file JOB (its name and its log, an SQLite file beside\n"
     "it or the PostgreSQL server it names) and prints the good and failed chips and the yield\n"
     "per device, the job's serial numbers used, spoiled and taken but never settled, and one\n"
     "line per chip: time, station, port, device, serial number, exit code, seconds and how\n"
     "each step ended. Without JOB, --log and --job say which log and which job.\n",
     {&LogOptions},
     "Times are UTC. A password in a connection string is never shown; give it in ~/.pgpass or\n"
     "PGPASSWORD rather than on the command line. CSV quotes as RFC 4180 does and ends its\n"
     "lines with CR LF.\n",
     "Exit status: 0 the report was printed; 1 the job file or the log could not be read\n"
     "(also no log at WHERE); 2 wrong usage, or a job file with errors.\n",
     "qvprog log boot.qvjob --since 2026-12-01 --csv > boot.csv",
     RunLogCommand,
     0,
     false},
};

// Appends the options of one command to specs and leaves out long names already there.
// ParserOptions calls it repeatedly on the same vector, and the device commands share groups: once
// probe has brought in LinkOptions, blank adds just device, maker and byte-order, and erase adds
// nothing.
void AddSpecs(const CommandEntry &command, std::vector<OptionSpec> &specs) {
    for (const OptionGroup *group : command.options)
        for (const OptionDef &d : *group) {
            // The search also covers what this call has added so far, so a name that stands in two
            // groups of one command is entered once. Building a std::string for the comparison
            // makes it compare characters; two plain character pointers would be compared by
            // address.
            bool known = false;
            for (const OptionSpec &s : specs)
                known = known || d.longName == std::string(s.longName);
            // The first entry wins, with its short letter and its takesValue. Entries that share a
            // long name among the device commands must therefore agree on both. read-back does: it
            // stands in ReadBackOptions and in DifferenceOptions with different help texts but as
            // a flag without a letter in each, and PrintCommandHelp still shows the text of the
            // command's own group.
            if (!known)
                specs.push_back({d.shortName, d.longName, d.takesValue});
        }
}
} // namespace

// Hands out the table itself, not a copy, so addresses of its entries stay usable for the rest of
// the run. It is filled during start-up initialisation, so an initialiser in another source file
// must not count on finding it complete.
const std::vector<CommandEntry> &CommandTable() {
    return Table;
}

// The name must match in full and in case: "read" is found, while "Read", "rea" and an empty name
// give null. Callers have to test for null before they use the entry.
const CommandEntry *FindCommand(const std::string &name) {
    // The loop variable has to be a reference, because its address is returned. With a copy the
    // pointer would dangle as soon as the function ended.
    for (const CommandEntry &c : Table)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Answers for the command itself, not for the joined list of ParserOptions: "erase" gives true for
// program and false for write. The name comes without its dashes. Options with null help count as
// well, so "gang-member" gives true for every device command.
bool TakesOption(const CommandEntry &command, const std::string &longName) {
    for (const OptionGroup *group : command.options)
        for (const OptionDef &d : *group)
            if (longName == d.longName)
                return true;
    return false;
}

// Gives the list a command line is parsed with. A device command gets the options of all device
// commands together, so an option that belongs to another one is still recognised, along with
// whether a value follows it. In "blank --start 100" the list says that start takes a value,
// although blank does not offer it; TakesOption can then tell that the option is out of place.
std::vector<OptionSpec> ParserOptions(const CommandEntry &command) {
    std::vector<OptionSpec> specs;
    // The run function is the test for a device command, so a new entry that uses
    // RunDeviceCommandLine joins the shared list without a change here.
    if (command.run != RunDeviceCommandLine) {
        AddSpecs(command, specs);
        return specs;
    }
    // AddSpecs compares long names only. A short letter must therefore mean the same option in
    // every device command, or two entries with one letter would end up in the list: -r belongs to
    // range of checksum, so no other device command can use it for something else.
    for (const CommandEntry &c : Table)
        if (c.run == RunDeviceCommandLine)
            AddSpecs(c, specs);
    return specs;
}

// False has two meanings: the option is a flag, or the name is not in specs at all. "port" gives
// true, while "quiet" and a misspelt "prot" both give false, so a caller that must tell the last
// two apart has to look the name up some other way.
bool TakesValue(const std::vector<OptionSpec> &specs, const std::string &longName) {
    for (const OptionSpec &s : specs)
        if (longName == s.longName)
            return s.takesValue;
    return false;
}

// The caller chooses the stream, whereas PrintCommandHelp writes to standard output. The list of
// commands comes from Table and needs no care when one is added, but the paragraphs around it are
// typed by hand.
void PrintToolHelp(FILE *out) {
    std::fputs("Usage: qvprog [--help] [--version] COMMAND [options] [arguments]\n"
               "\n"
               "Command-line tool for the Quorvel-11, -22 and -33 programmers and their data "
               "files.\n"
               "\n"
               "Commands:\n",
               out);
    // The name is padded to 10 characters, which fits the longest one now, checksum with 8. A name
    // longer than 10 would not be cut; it would push its own summary out of line.
    for (const CommandEntry &c : Table)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    // Written with fputs, so the text goes out as it stands and a percent sign in it would need no
    // doubling. The backslashes are doubled for the compiler only: the port name is shown as
    // \\.\COM12.
    std::fputs(
        "\n"
        "Device commands talk to a programmer on a serial port (--port PATH; several --port\n"
        "options run the command on every programmer at once and report one line per port and\n"
        "a summary). They show a progress bar when standard error is a terminal and plain lines\n"
        "otherwise; --quiet leaves only the result, --json prints it as one JSON object per\n"
        "port. The program's settings file is neither read nor written.\n"
        "\n"
        "qvprog runs on Linux and, as qvprog.exe, on Windows, with the same commands, options,\n"
        "output and exit codes; there ports are named as Windows names them (COM3, \\\\.\\COM12)\n"
        "and files may have drive letters and backslashes.\n"
        "\n"
        "Exit status: 0 success; 1 a file could not be read or written, part of it lies\n"
        "outside the 8 MiB image (without --crop), or the command was refused before the chip\n"
        "was touched; 2 wrong usage; 3 chip fault (not blank, a verify difference, a write or\n"
        "erase error); 4 link fault (port, silent or garbled programmer); 5 several ports and\n"
        "not all succeeded; 6 cancelled by Ctrl-C.\n"
        "\n"
        "Run 'qvprog COMMAND --help' for the options of a command, with an example.\n",
        out);
}

// Prints the usage line, description, options, notes, exit status and example, in that order. The
// name, operands, description and exit status are printed without a test, so each entry must
// supply them, with "" for no operands. Notes and example may be null and are then left out
// together with their spacing.
void PrintCommandHelp(const CommandEntry &command) {
    // No space stands between "[options]" and the operands, because the operands bring their own:
    // read gives "qvprog read [options] FILE", and blank, whose operands are empty, leaves no
    // trailing space.
    std::printf("Usage: qvprog %s [options]%s\n\n%s\nOptions:\n", command.name, command.operands,
                command.description);
    // Options with null help, such as gang-member and go-on, stay out of the list although the
    // parser accepts them. Each help text carries its own line ends, so nothing is added between
    // two options.
    for (const OptionGroup *group : command.options)
        for (const OptionDef &d : *group)
            if (d.help != nullptr)
                std::fputs(d.help, stdout);
    // This blank line closes the options in any case. Commands without notes, such as devices and
    // run, go straight on to their exit status, so the line must not be tied to the notes below.
    std::fputs("\n", stdout);
    if (command.notes != nullptr)
        std::printf("%s\n", command.notes);
    std::fputs(command.exitStatus, stdout);
    if (command.example != nullptr)
        std::printf("\nExample:\n  %s\n", command.example);
}

// Reports a wrong command line on standard error and returns ExitUsage, so a caller can report and
// leave with a single return statement. Only the text goes through VisibleLines; the command is
// printed as given, in the message and again in the hint. The string made by VisibleLines lives
// until the end of the statement, long enough for PrintText to use its pointer.
int UsageError(const std::string &command, const std::string &text) {
    // Messages name files and jobs, which may hold any bytes.
    PrintText(stderr, "qvprog %s: %s\nTry 'qvprog %s --help'.\n", command.c_str(),
              VisibleLines(text).c_str(), command.c_str());
    return ExitUsage;
}

// For failures other than wrong usage: the message names no command and gives no hint about
// --help. Despite its name it does not end the program. It returns the given code unchanged, and
// the caller must pass that on as its own result, as in "return ErrorExit(1, text)".
int ErrorExit(int exit, const std::string &text) {
    PrintText(stderr, "qvprog: error: %s\n", VisibleLines(text).c_str());
    return exit;
}
