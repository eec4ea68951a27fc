// The options of qvprog's job commands, with their lines in the help.
#include "cli/job_options.h"

#include "cli/help_lines.h"
#include "files/format_words.h"

namespace {
// The format row of the job new table takes its help text from this string through c_str(), so the
// string must be defined above that table: objects in one source file are initialised from top to
// bottom, and a table placed first would read a string not yet constructed. It stays const and at
// namespace scope so that the pointer remains good as long as the table does; a local or a later
// change to the text could leave the row dangling. Building the text from FormatNamesText() saves
// keeping a second list of formats here. The lead is 26 characters wide, the column where the
// other rows start their descriptions.
const std::string JobFormatHelp =
    HelpLines("  -I, --format FMT        ",
              "FILE's format: " + FormatNamesText() + " (default: guessed from its first byte)");
} // namespace

// Each row gives the short letter (0 when there is only the long form), the long name, whether a
// value follows, and the help text. So {'e', "end", true} takes an address after -e or --end,
// while {0, "erase", false} is a bare switch. A row has no field for a default or for being
// required: "(needed)" and "(default 0)" are only words in the help, and a change to either must
// be made in the code that reads the options too. Help texts carry their own line breaks and end
// in one. The extern declaration in the included header gives this const table external linkage;
// without it other source files could not link to it.
const OptionGroup JobNewOptions = {
    {0, "model", true, "      --model MODEL       the programmer model: 11, 22 or 33 (needed)\n"},
    {0, "name", true,
     "      --name NAME         the job's name, which keys its serial counter and its log\n"
     "                          records (default: JOB's file name without its extension)\n"},
    {'d', "device", true, "  -d, --device NAME       the device by its catalogue name (needed)\n"},
    {'m', "maker", true,
     "  -m, --maker TEXT        the maker, where NAME is listed under several\n"},
    {0, "byte-order", true,
     "      --byte-order ORDER  16-bit devices: evenlow or evenhigh, the order of the two bytes\n"
     "                          of a word in the image (default evenlow)\n"},
    {'s', "start", true, "  -s, --start ADDR        \"Device start\" (default 0)\n"},
    {'e', "end", true,
     "  -e, --end ADDR          \"Device end\" (default: the device's last address by the\n"
     "                          catalogue's size)\n"},
    {'b', "buffer-start", true, "  -b, --buffer-start ADDR \"Buffer start\" (default 0)\n"},
    {0, "mode", true, "      --mode MODE         all, odd or even (default all)\n"},
    {0, "file", true,
     "      --file FILE         the data file (needed); the job names it from the job's folder\n"},
    {'I', "format", true, JobFormatHelp.c_str()},
    {0, "offset", true, "      --offset ADDR       \"OffSet Address\" of the load (default 0)\n"},
    {0, "erase", false, "      --erase             erase an EEPROM or flash chip first\n"},
    {0, "blank-check", false,
     "      --blank-check       a blank check of its own before the write\n"},
    {0, "write", false,
     "      --write             write without the programmer's blank check and verify (default:\n"
     "                          program: blank check, write and verify)\n"},
    {0, "verify", false, "      --verify            a verify of its own after the write\n"},
    {0, "check-before-write", false,
     "      --check-before-write  read the chip first; stop (exit 3) where a bit would need to\n"
     "                          go from 0 to 1\n"},
    {0, "list-differences", false,
     "      --list-differences  after a verify difference, list every differing address\n"},
    {0, "no-read-back", false,
     "      --no-read-back      leave out the chip read back over the line and compared in the\n"
     "                          PC after the write (on by default)\n"},
    {0, "serial-at", true,
     "      --serial-at ADDR    give every chip its own serial number, at image address ADDR\n"
     "                          (inside the range)\n"},
    {0, "serial-length", true,
     "      --serial-length N   bytes the number takes, its prefix included (default 4)\n"},
    {0, "serial-encoding", true,
     "      --serial-encoding ENC  binary-le, binary-be, bcd, decimal or hex (the last two\n"
     "                          as ASCII digits; default binary-le)\n"},
    {0, "serial-prefix", true,
     "      --serial-prefix TEXT  ASCII written before the number, within its length\n"},
    {0, "serial-first", true, "      --serial-first N    the first number (default 1)\n"},
    {0, "serial-step", true, "      --serial-step N     the step between numbers (default 1)\n"},
    {0, "log", true,
     "      --log WHERE         the production log: an SQLite file (the job names it from its\n"
     "                          own folder), or a postgresql:// connection string (default:\n"
     "                          JOB's name with .qvlog, beside it)\n"},
    {0, "other-tables", false,
     "      --other-tables      make the log in a database that holds tables of others too\n"},
    {0, "force", false, "      --force             replace an existing JOB\n"},
    {'y', "yes", false, "  -y, --yes               answer Yes to the file readers' questions\n"},
    {'q', "quiet", false, "  -q, --quiet             print nothing when it succeeds\n"},
    {'h', "help", false, "  -h, --help              show this help\n"},
};

// ReadRunOptions matches these long names in a chain of comparisons with no final else, so a row
// added here without a branch there is accepted and then ignored. Only port gathers its values,
// refusing a repeated one; for the other options with a value the last one given wins. MemberArgs
// spells several of these names again when a gang starts its members, so a rename must reach it
// too. It hands the reply timeout on in seconds: 1500 ms becomes --reply-timeout=1.500000. The
// stall limit, json and quiet stay with the parent, which passes them to RunGang. The two rows
// without help text are switches the parent sets for its members.
const OptionGroup JobRunOptions = {
    {'p', "port", true,
     "  -p, --port PATH         a programmer's serial port; several run a gang, one chip each\n"},
    {0, "speed", true, "      --speed BAUD        line speed tried first (default 9600)\n"},
    {0, "high-speed", false,
     "      --high-speed        Quorvel-11: the \"Hi Speed\" communication mode\n"},
    {0, "reply-timeout", true,
     "      --reply-timeout S   give a programmer up after S seconds of silence (default 900)\n"},
    {0, "stall-limit", true,
     "      --stall-limit S     with several ports: stop the chip on a port where no byte has\n"
     "                          moved for S seconds, and count it a link fault (default: the\n"
     "                          reply timeout and 300)\n"},
    {0, "repeat", false,
     "      --repeat            after each chip (each round of a gang) ask for the next one:\n"
     "                          Enter goes on, q stops; a running count of good and failed\n"
     "                          chips is kept. Ctrl-C stops after the chip under way\n"},
    {0, "log", true, "      --log WHERE         the production log instead of the job's own\n"},
    {'y', "yes", false, "  -y, --yes               answer Yes to the file readers' questions\n"},
    {'q', "quiet", false, "  -q, --quiet             no progress and no messages, only results\n"},
    {0, "json", false,
     "      --json              each chip's result as one JSON object on standard output\n"},
    {'h', "help", false, "  -h, --help              show this help\n"},
    {0, "gang-member", false, nullptr},
    // A gang member's log, handed over by the parent apart from the command line.
    {0, "log-from-parent", false, nullptr},
};
