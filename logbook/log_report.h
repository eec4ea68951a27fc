// The production log's reports: a yield per device, the serial numbers by state, and the records
// as text, CSV or JSON. Pure functions of what the log holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "logbook/production_log.h"

struct DeviceYield {
    std::string device;
    std::string dataSha256; // the data its chips were given
    std::string dataFile;   // as the first of its records names it
    int good = 0;
    int failed = 0;
    int refused = 0;    // runs refused before any chip was touched: not chips, not in the yield
    double percent = 0; // good of the chips attempted, 0 to 100
};

// Whether a record is of a run refused before any chip was touched (the checksum gate, a serial
// counter's refusal, a link that never came up): no step of the job ran.
bool IsRefusal(const ChipRecord &record);

// One line per device and data file, in the order each first appears; a chip is good when its
// exit code is 0, so that two data files under one job name are never summed as one.
std::vector<DeviceYield> YieldByDevice(const std::vector<ChipRecord> &records);

// The numbers settled (used or spoiled) with no record of a chip that carries them: a log that
// lost a record, or one written by a qvprog that settled and recorded apart. Ascending.
std::vector<std::uint64_t> SettledWithoutRecord(const std::vector<SerialEntry> &serials,
                                                const std::vector<ChipRecord> &records);

struct SerialSummary {
    std::vector<std::uint64_t> used, spoiled, unsettled; // each ascending
};
SerialSummary SummariseSerials(const std::vector<SerialEntry> &entries);
// The numbers taken from `since` on (as NormalizeSince gives it; "" for all), as the records a
// report shows are those from then on.
std::vector<SerialEntry> SerialsSince(const std::vector<SerialEntry> &entries,
                                      const std::string &since);

// Numbers as runs: "1000-1004, 1006" for a counter of step 1, "10-20 by 5" for step 5. The step
// is the counter's, seen as the smallest gap between any two numbers it handed out.
std::string SerialRuns(const std::vector<std::uint64_t> &numbers, std::uint64_t step);
std::uint64_t CounterStep(const std::vector<SerialEntry> &entries);

// What a report is made of.
struct LogReport {
    std::string job;
    std::string since; // "" for all
    std::vector<ChipRecord> records;
    std::vector<SerialEntry> serials;
};

std::string ReportText(const LogReport &report);
// One header line, then a line per record; RFC 4180 quoting and CRLF line ends.
std::string ReportCsv(const LogReport &report);
// One JSON object: job, since, summary, serials, records.
std::string ReportJson(const LogReport &report);

// A field as RFC 4180 wants it: quoted when it holds a comma, a quote, CR or LF, quotes doubled;
// one that begins with '=', '+', '-', '@', TAB or CR first gets a leading "'", so that a
// spreadsheet shows it as text and never runs it as a formula.
std::string CsvField(const std::string &text);
// A JSON string literal, quotes included, in UTF-8 whatever `text` holds: valid UTF-8 as it is,
// code page 932 converted, any other stray byte as U+FFFD.
std::string JsonQuoted(const std::string &text);

// `--since` as the log compares it: "YYYY-MM-DD", optionally followed by "THH:MM", ":SS" and "Z"
// (a space may stand for the "T"). False for anything else, a day the month does not have
// (2027-02-30) included.
bool NormalizeSince(const std::string &text, std::string &iso);
