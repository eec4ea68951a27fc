// The production log's reports as text, CSV and JSON.
#include "logbook/log_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/unicode_text.h"
#include "platform/utf8_text.h"
#include "platform/visible_text.h"

namespace {

// One decimal, so two good chips of three show as 66.7. ReportJson prints the same text as a bare
// number, so it must stay free of a percent sign.
std::string Percent(double percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", percent);
    return text;
}

// Two decimals for reading; the journal keeps the exact value.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

std::string SerialText(const ChipRecord &r) {
    return r.serial ? std::to_string(*r.serial) : std::string();
}

// Text that is already wide enough is returned whole, never cut.
std::string Padded(const std::string &text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string JsonNumbers(const std::vector<std::uint64_t> &numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        out += (i ? "," : "") + std::to_string(numbers[i]);
    }
    return out + "]";
}

// False when the text ends before `at + count`, which lets NormalizeSince probe a short text
// without checking its length first.
bool Digits(const std::string &text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Call it only after Digits has accepted the same range: stoi throws on text without a number.
int Number(const std::string &text, std::size_t at, std::size_t count) {
    return std::stoi(text.substr(at, count));
}

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000, but 28
// in 1900, a century year that 400 does not divide.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::vector<SerialEntry> SerialsSince(const std::vector<SerialEntry> &entries,
                                      const std::string &since) {
    if (since.empty()) {
        return entries;
    }
    std::vector<SerialEntry> out;
    for (const SerialEntry &e : entries) {
        // Both ISO 8601 in UTC, so that text order is time order; a date alone sorts before
        // every time of its day.
        if (e.takenAt >= since) {
            out.push_back(e);
        }
    }
    return out;
}

bool IsRefusal(const ChipRecord &record) {
    // "gate=failed", or every step "not-run".
    std::istringstream steps(record.steps);
    // One step that ran is enough to make the chip no refusal. "gate=failed erase=not-run" passes
    // to the end and returns true; "gate=ok erase=ok" returns false at the erase step.
    for (std::string step; steps >> step;) {
        // Without a '=', `eq` is npos and `eq + 1` wraps to 0, so the whole word is compared with
        // "not-run".
        const std::size_t eq = step.find('=');
        if (step.compare(0, eq, "gate") != 0 && step.compare(eq + 1, std::string::npos, "not-run"))
            return false;
    }
    return true;
}

// One row for each pair of device and data hash, in the order they first appear, so a device given
// two data files gets two rows. The file name shown is that of the pair's first record.
std::vector<DeviceYield> YieldByDevice(const std::vector<ChipRecord> &records) {
    std::vector<DeviceYield> out;
    for (const ChipRecord &r : records) {
        auto it = std::find_if(out.begin(), out.end(), [&](const DeviceYield &y) {
            return y.device == r.device && y.dataSha256 == r.dataSha256;
        });
        if (it == out.end()) {
            out.push_back(DeviceYield{r.device, r.dataSha256, r.dataFile});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            it = out.end() - 1;
        }
        (IsRefusal(r) ? it->refused : r.exitCode == 0 ? it->good : it->failed)++;
    }
    for (DeviceYield &y : out) {
        // Refused chips are left out of the yield: 3 good, 1 failed and 2 refused give 75. A row
        // of refusals alone gets 0 rather than a division by zero.
        y.percent = y.good + y.failed == 0 ? 0 : 100.0 * y.good / (y.good + y.failed);
    }
    return out;
}

// The answer is relative to the records passed in: a settled number whose record is not among them
// is listed. Numbers still in the Taken state are left out, since their chip's outcome is not
// known yet.
std::vector<std::uint64_t> SettledWithoutRecord(const std::vector<SerialEntry> &serials,
                                                const std::vector<ChipRecord> &records) {
    std::vector<std::uint64_t> recorded;
    for (const ChipRecord &r : records) {
        if (r.serial) {
            recorded.push_back(*r.serial);
        }
    }
    // binary_search below needs this order.
    std::sort(recorded.begin(), recorded.end());
    std::vector<std::uint64_t> out;
    for (const SerialEntry &e : serials) {
        if (e.state != SerialState::Taken &&
            !std::binary_search(recorded.begin(), recorded.end(), e.number)) {
            out.push_back(e.number);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A state that is neither Used nor Spoiled falls into the unsettled list, so no entry is lost.
SerialSummary SummariseSerials(const std::vector<SerialEntry> &entries) {
    SerialSummary s;
    for (const SerialEntry &e : entries) {
        (e.state == SerialState::Used      ? s.used
         : e.state == SerialState::Spoiled ? s.spoiled
                                           : s.unsettled)
            .push_back(e.number);
    }
    // SerialRuns needs its numbers ascending.
    for (auto *list : {&s.used, &s.spoiled, &s.unsettled}) {
        std::sort(list->begin(), list->end());
    }
    return s;
}

// Estimates the step from the numbers themselves as the smallest gap between neighbours: 10, 12
// and 16 have gaps of 2 and 4, so the step is 2. Equal numbers are skipped, and fewer than two
// different ones give 1. It is only as good as its entries: 10 and 14 alone give 4.
std::uint64_t CounterStep(const std::vector<SerialEntry> &entries) {
    std::vector<std::uint64_t> numbers;
    for (const SerialEntry &e : entries) {
        numbers.push_back(e.number);
    }
    std::sort(numbers.begin(), numbers.end());
    std::uint64_t step = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        const std::uint64_t gap = numbers[i] - numbers[i - 1];
        if (gap != 0 && (step == 0 || gap < step)) {
            step = gap;
        }
    }
    return step == 0 ? 1 : step;
}

// Joins numbers exactly one step apart. With step 2, the numbers 10, 12, 14 and 20 become "10-14
// by 2, 20"; with step 1 the "by" is left out. The input must be ascending, as the unsigned
// difference would wrap on a smaller successor.
std::string SerialRuns(const std::vector<std::uint64_t> &numbers, std::uint64_t step) {
    std::string out;
    if (step == 0) {
        step = 1;
    }
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] - numbers[j] == step) {
            ++j;
        }
        out += out.empty() ? "" : ", ";
        out += std::to_string(numbers[i]);
        if (j > i) {
            out += "-" + std::to_string(numbers[j]);
            if (step != 1) {
                out += " by " + std::to_string(step);
            }
        }
        // `j` is the last number of the run, so the next run starts right after it.
        i = j + 1;
    }
    return out;
}

std::string CsvField(const std::string &raw) {
    // A spreadsheet takes a cell that begins with one of these as a formula (a TAB or CR before
    // one is skipped by some); the leading apostrophe makes it text, as spreadsheet users write it.
    const bool formula = !raw.empty() && std::string("=+-@\t\r").find(raw[0]) != std::string::npos;
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    const std::string text = formula ? "'" + raw : raw;
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    // A field with a comma, quote or line break is put in quotes, and each quote within it is
    // doubled.
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

namespace {
// Whether every byte fits code page 932: ASCII, a half-width katakana, or a lead byte with its
// trail byte.
bool IsCp932(const std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            continue;
        }
        // A lead byte at the very end has no trail byte, so the text is not code page 932.
        if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) || i + 1 == text.size()) {
            return false;
        }
        // The trail byte is consumed here, so the loop does not judge it as a character of its
        // own. It may lie in the ASCII range: 0x5C, the backslash, is a valid one.
        const unsigned t = static_cast<unsigned char>(text[++i]);
        if (t < 0x40 || t == 0x7F || t > 0xFC) {
            return false;
        }
    }
    return true;
}

// Text a JSON reader takes whatever the log holds. A station records what it was given: UTF-8
// from qvprog, code page 932 from a Windows station (the program's own texts and file names are
// in it), and that is converted; any other byte that begins no UTF-8 character becomes U+FFFD.
std::string Utf8ForJson(const std::string &text) {
    // UTF-8 has to be tried first, because its bytes often pass as code page 932 too: C3 A9, an
    // "é", would be read as two half-width katakana.
    if (IsUtf8(text)) {
        return text;
    }
    if (IsCp932(text)) {
        std::string converted = Cp932ToUtf8(text);
        // IsCp932 looks only at the ranges of the bytes, so the converted text is checked before
        // it is used; otherwise the original goes on to the replacement below.
        if (IsUtf8(converted)) {
            return converted;
        }
    }
    return ValidUtf8(text);
}
} // namespace

std::string JsonQuoted(const std::string &raw) {
    // Conversion comes before escaping. A code page 932 trail byte can equal a backslash and would
    // be escaped in the middle of its character, whereas in UTF-8 each byte of a multi-byte
    // character is 0x80 or above.
    const std::string text = Utf8ForJson(raw);
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Turns a date, or a date with a time, into the form SerialsSince compares as text: "2024-05-01
// 08:30" becomes "2024-05-01T08:30". `iso` is set only on success.
bool NormalizeSince(const std::string &text, std::string &iso) {
    // YYYY-MM-DD
    if (!Digits(text, 0, 4) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2) ||
        text[7] != '-' || !Digits(text, 8, 2)) {
        return false;
    }
    const int year = Number(text, 0, 4), month = Number(text, 5, 2), day = Number(text, 8, 2);
    // The month is checked before DaysInMonth uses it as an index.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    std::string out = text.substr(0, 10);
    std::size_t at = 10;
    if (at < text.size()) {
        // THH:MM
        if ((text[at] != 'T' && text[at] != ' ') || !Digits(text, at + 1, 2) ||
            at + 3 >= text.size() || text[at + 3] != ':' || !Digits(text, at + 4, 2) ||
            Number(text, at + 1, 2) > 23 || Number(text, at + 4, 2) > 59) {
            return false;
        }
        // Either separator, 'T' or a space, is written as "T", since the comparison is by
        // character. "T08:30" is six characters, which takes `at` from 10 to 16.
        out += "T" + text.substr(at + 1, 5);
        at += 6;
        // :SS
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, at + 1, 2) || Number(text, at + 1, 2) > 59) {
                return false;
            }
            out += text.substr(at, 3);
            at += 3;
        }
        // The Z is accepted but not copied: as text, "08:30Z" sorts after "08:30:15Z" and would
        // leave out entries of that minute, while "08:30" sorts before them.
        if (at < text.size() && text[at] == 'Z') {
            ++at;
        }
    }
    // Anything left over is refused, among it an offset such as "+02:00", which would need
    // converting to UTC.
    if (at != text.size()) {
        return false;
    }
    iso = out;
    return true;
}

std::string ReportText(const LogReport &report) {
    std::ostringstream out;
    // Every text of the log is shown with its control characters as escapes: a record is what
    // some station wrote, and a terminal takes ESC as a command.
    out << "Job " << (report.job.empty() ? "(all)" : VisibleText(report.job));
    if (!report.since.empty()) {
        out << " since " << report.since;
    }
    out << ": " << report.records.size() << (report.records.size() == 1 ? " chip" : " chips")
        << "\n";
    const std::vector<DeviceYield> yields = YieldByDevice(report.records);
    if (!yields.empty()) {
        // The refusals and the data files get columns only where there is something to tell
        // apart.
        bool refusals = false, severalData = false;
        // The length of the heading "Device", so the column is never narrower than its title.
        std::size_t width = 6;
        for (const DeviceYield &y : yields) {
            // The width is taken from the escaped text, the same that is printed below; an escaped
            // control character is longer than the raw one.
            width = std::max(width, VisibleText(y.device).size());
            refusals = refusals || y.refused > 0;
            severalData = severalData || y.dataSha256 != yields[0].dataSha256;
        }
        out << "\n"
            << Padded("Device", width) << "  Good  Failed  Yield" << (refusals ? "  Refused" : "")
            << (severalData ? "  Data" : "") << "\n";
        for (const DeviceYield &y : yields) {
            char counts[64];
            // The string Percent returns lives until the end of this statement, so its pointer
            // holds for the whole call.
            std::snprintf(counts, sizeof counts, "  %4d  %6d  %5s%%", y.good, y.failed,
                          y.good + y.failed == 0 ? "    -" : Percent(y.percent).c_str());
            out << Padded(VisibleText(y.device), width) << counts;
            if (refusals) {
                std::snprintf(counts, sizeof counts, "  %7d", y.refused);
                out << counts;
            }
            if (severalData) {
                out << "  " << VisibleText(y.dataFile) << " (SHA-256 " << y.dataSha256.substr(0, 16)
                    << ")";
            }
            out << "\n";
        }
        if (severalData) {
            out << "Warning: the chips of this job were given different data files\n";
        }
    }
    if (!report.serials.empty()) {
        const SerialSummary s = SummariseSerials(report.serials);
        // One step for all three lists, taken from all numbers together. With 1, 2, 4 and 5 used
        // and 3 and 6 spoiled it is 1, and the spoiled ones show as "3, 6"; taken from the spoiled
        // list alone it would be 3 and show "3-6 by 3".
        const std::uint64_t step = CounterStep(report.serials);
        out << "\nSerial numbers\n";
        out << "  used:      " << (s.used.empty() ? "none" : SerialRuns(s.used, step)) << "\n";
        out << "  spoiled:   " << (s.spoiled.empty() ? "none" : SerialRuns(s.spoiled, step))
            << "\n";
        out << "  unsettled: " << (s.unsettled.empty() ? "none" : SerialRuns(s.unsettled, step))
            << "\n";
        const std::vector<std::uint64_t> lost =
            SettledWithoutRecord(report.serials, report.records);
        if (!lost.empty()) {
            out << "  WITHOUT A RECORD: " << SerialRuns(lost, step)
                << " (settled, but no chip record carries them)\n";
        }
    }
    if (!report.records.empty()) {
        // One row per chip under a header, each column as wide as its widest cell; the steps
        // last, unpadded.
        std::vector<std::vector<std::string>> rows = {
            {"Time", "Station", "Port", "Device", "Serial", "Exit", "Seconds", "Steps"}};
        for (const ChipRecord &r : report.records) {
            rows.push_back({VisibleText(r.time), VisibleText(r.station), VisibleText(r.port),
                            VisibleText(r.device), r.serial ? std::to_string(*r.serial) : "-",
                            std::to_string(r.exitCode), Seconds(r.seconds), VisibleText(r.steps)});
        }
        // Sized by the header row, so each row must have as many cells as the header.
        std::vector<std::size_t> widths(rows[0].size(), 0);
        for (const auto &row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                widths[c] = std::max(widths[c], row[c].size());
            }
        }
        out << "\n";
        for (const auto &row : rows) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                line += c + 1 < row.size() ? Padded(row[c], widths[c]) + "  " : row[c];
            }
            out << line << "\n";
        }
    }
    return out.str();
}

// The array below must keep the order of this header. Texts go out as the log holds them, changed
// only by CsvField, without the escapes ReportText shows.
std::string ReportCsv(const LogReport &report) {
    std::string out = "time,station,job,port,model,firmware,device,data_file,data_sha256,"
                      "serial,steps,bytes,seconds,exit_code\r\n";
    for (const ChipRecord &r : report.records) {
        const std::string fields[] = {r.time,
                                      r.station,
                                      r.job,
                                      r.port,
                                      r.model,
                                      r.firmware,
                                      r.device,
                                      r.dataFile,
                                      r.dataSha256,
                                      SerialText(r),
                                      r.steps,
                                      std::to_string(r.bytes),
                                      Seconds(r.seconds),
                                      std::to_string(r.exitCode)};
        bool firstField = true;
        for (const std::string &f : fields) {
            out += (firstField ? "" : ",") + CsvField(f);
            firstField = false;
        }
        out += "\r\n";
    }
    return out;
}

// Unlike the text report, the keys do not depend on the data: the refused count and the data file
// are given for each row, and an empty list is written as [].
std::string ReportJson(const LogReport &report) {
    std::ostringstream out;
    out << "{\"job\":" << JsonQuoted(report.job) << ",\"since\":" << JsonQuoted(report.since);
    out << ",\"summary\":[";
    const std::vector<DeviceYield> yields = YieldByDevice(report.records);
    for (std::size_t i = 0; i < yields.size(); ++i) {
        const DeviceYield &y = yields[i];
        out << (i ? "," : "") << "{\"device\":" << JsonQuoted(y.device) << ",\"good\":" << y.good
            << ",\"failed\":" << y.failed << ",\"yield_percent\":" << Percent(y.percent)
            << ",\"refused\":" << y.refused << ",\"data_file\":" << JsonQuoted(y.dataFile)
            << ",\"data_sha256\":" << JsonQuoted(y.dataSha256) << "}";
    }
    // The numbers are listed one by one rather than as runs, so no step is needed here.
    const SerialSummary s = SummariseSerials(report.serials);
    out << "],\"serials\":{\"used\":" << JsonNumbers(s.used)
        << ",\"spoiled\":" << JsonNumbers(s.spoiled)
        << ",\"unsettled\":" << JsonNumbers(s.unsettled) << "}"
        << ",\"serials_without_record\":"
        << JsonNumbers(SettledWithoutRecord(report.serials, report.records)) << ",\"records\":[";
    for (std::size_t i = 0; i < report.records.size(); ++i) {
        // A chip without a number gets null here, an empty field in the CSV and "-" in the text
        // table.
        const ChipRecord &r = report.records[i];
        out << (i ? "," : "") << "{\"time\":" << JsonQuoted(r.time)
            << ",\"station\":" << JsonQuoted(r.station) << ",\"job\":" << JsonQuoted(r.job)
            << ",\"port\":" << JsonQuoted(r.port) << ",\"model\":" << JsonQuoted(r.model)
            << ",\"firmware\":" << JsonQuoted(r.firmware) << ",\"device\":" << JsonQuoted(r.device)
            << ",\"data_file\":" << JsonQuoted(r.dataFile)
            << ",\"data_sha256\":" << JsonQuoted(r.dataSha256)
            << ",\"serial\":" << (r.serial ? std::to_string(*r.serial) : "null")
            << ",\"steps\":" << JsonQuoted(r.steps) << ",\"bytes\":" << r.bytes
            << ",\"seconds\":" << Seconds(r.seconds) << ",\"exit_code\":" << r.exitCode << "}";
    }
    out << "]}\n";
    return out.str();
}
