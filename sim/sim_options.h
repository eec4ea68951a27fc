// Command-line options of qvsim: the simulated programmer, its chip, its log and its faults.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An error reply forced onto one command: "SS[,field...]", how many of the command's occurrences
// pass untouched before it acts, and how many times it acts then (0: always).
struct SimForcedError {
    std::string status;
    std::vector<std::string> fields;
    long skip = 0;
    long times = 0;
};

// A reply sent in two parts: the first bytes at once, the rest `ms` later; `nth` picks the one
// command of that name it acts on (1 = the first), 0 every one.
struct SimSplitReply {
    std::string command; // two-letter command name, as the wire log shows commands
    int ms = 0;
    long nth = 0;
};

// Line noise: one kind of damage to the bytes of one direction, at a rate per byte or at one
// chosen byte. Bytes are counted per direction from the first byte inside the command window.
enum class SimNoiseKind { Flip, Drop, Double };
struct SimNoiseRule {
    char direction = 'r'; // 'r' host to programmer (the wire log's RX), 't' programmer to host
    SimNoiseKind kind = SimNoiseKind::Flip;
    double rate = 0;  // the chance for each byte of the window; unused when `at` is set
    long at = 0;      // the N-th byte of the window in this direction (1 = the first), 0 none
    uint8_t mask = 0; // a flip's bits; 0: one bit drawn at random
};

struct SimConfig {
    int model = 33;
    int speed = 9600;
    std::string firmware; // empty: the model's current version
    bool hasDevice = false;
    uint8_t deviceCode = 0;
    std::string deviceMaker;
    std::string deviceName;
    std::string chipFile; // loaded at start when it exists
    std::string dumpFile; // written after every change of the chip and at exit
    std::string logFile;
    bool logAllBytes = false;
    std::string linkPath; // a symbolic link to the terminal, removed at exit
    bool pace = false;    // release replies at the line's byte rate (10 bits a byte)
    int rxTimeoutMs = 5000;
    int busyMs = 0; // how long the long operations take before their reply
    int xoffMs = 0; // Quorvel-11: hold the host with XOFF this long after each data record

    // Faults.
    long silentAfter = -1;             // answer nothing once this many commands were taken
    bool refuseAll = false;            // refuse every device set-up
    std::vector<uint8_t> refusedCodes; // refuse these device codes
    std::map<std::string, SimForcedError> forcedErrors; // by two-letter command
    char headerNak = 0; // 'S' or 'P' to headerNakCount download headers from headerNakFrom
    long headerNakCount = 0;
    long headerNakFrom = 1; // the first header answered so (1 = the first, repeats counted)
    char blockNak = 0;      // 'S' or 'P' to blockNakCount download blocks from blockNakFrom
    long blockNakCount = 0;
    long blockNakFrom = 1;
    long stopAtBlock = 0;        // '3' to this download block (1 = the first)
    long badUploadChecks = 0;    // wrong check byte on N upload blocks from badUploadCheckFrom
    long badUploadCheckFrom = 1; // (1 = the first block sent, repeats counted)
    long badUploadHeaders = 0;   // wrong header check on N upload headers from ...From
    long badUploadHeaderFrom = 1;
    long streamErrorAfter = -1; // Quorvel-11 error line after this many data records
    char streamErrorKind = 0;   // 'W' write, 'C' compare, 'H' hex sum; 0: by command
    long badReadCheck = 0;      // Quorvel-11 read: wrong check on this data record (1 = first)
    long dropReadRecord = 0;    // Quorvel-11 read: leave out this data record (1 = first)
    bool notBlank = false;      // one cell that is never blank
    uint32_t notBlankAddress = 0;
    uint32_t notBlankData = 0;
    long unplugAfter = -1; // close the terminal after this many received bytes
    long cutAfter = -1;    // after this many received bytes nothing more is taken or answered
    std::vector<SimSplitReply> splitReplies; // the first that matches a command acts
    // --babble CMD=KIND[@N]: from the N-th command of that name on (1: the first), nothing is
    // answered and bytes come without end: "flood" whole lines of no reply's form, "line" one
    // line without an LF, "nul" NUL bytes, "trickle" one byte every 40 ms.
    std::string babbleCommand; // empty: off
    std::string babbleKind;
    long babbleNth = 1;
    // The end of a download (LB's last byte, LX0's end header): "" the usual "00", "silent" no
    // reply and nothing more from then on, otherwise the status sent instead.
    std::string downloadEnd;
    // Line noise, drawn from `noiseSeed`, on the bytes of commands noiseFrom to noiseTo (counted
    // from 1; noiseTo 0: to the end). A host byte belongs to the command line it is part of, or
    // to the transfer of the command before it; a programmer byte to the command last taken.
    std::vector<SimNoiseRule> noise;
    uint64_t noiseSeed = 1;
    long noiseFrom = 1;
    long noiseTo = 0;
};

// The model's current firmware version text.
std::string SimDefaultFirmware(int model);

// Parses argv (argv[0] skipped). On an error returns 0 and sets `error`; `help` is set for -h.
int ParseSimOptions(int argc, char **argv, SimConfig &config, std::string &error, bool &help);

// The usage text printed by --help.
const char *SimUsageText();
