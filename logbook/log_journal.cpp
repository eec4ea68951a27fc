// The journal beside a job: one line a chip, appended under a lock and synced, rewritten beside
// itself and renamed into place when chips leave it for the log.
#include "logbook/log_journal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "logbook/journal_file.h"
#include "platform/data_file.h"

namespace {

// The first field of a line; ParseLine refuses a line that begins with another tag.
constexpr const char *kTag = "chip1";
// Line's array and ParseLine's indices 0 to 17 both depend on this count, so a new field has to
// change all three.
constexpr std::size_t kFields = 18;

// A raw tab separates fields and a raw newline ends a chip, so neither may appear inside a field.
// The backslash is escaped as well, or a text holding a backslash and a "t" would come back as a
// tab.
std::string Escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes Escaped and accepts nothing it could not have written: a backslash at the end or before
// another letter returns false, with `out` partly filled.
bool Unescaped(const std::string &text, std::string &out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        const char c = text[i];
        if (c != '\\' && c != 't' && c != 'n' && c != 'r') {
            return false;
        }
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : '\\';
    }
    return true;
}

std::string Line(const DoneChip &chip) {
    const ChipRecord &r = chip.record;
    char seconds[40];
    // 17 significant digits bring a double back bit for bit; SameRecord compares the seconds
    // exactly, so a shorter form would make a chip already in the log look like a new one.
    std::snprintf(seconds, sizeof seconds, "%.17g", r.seconds);
    const std::string fields[kFields] = {
        kTag,         chip.log,
        chip.counter, chip.outcome == SerialOutcome::Used ? "used" : "spoiled",
        r.time,       r.station,
        r.job,        r.port,
        r.model,      r.firmware,
        r.device,     r.dataFile,
        r.dataSha256, r.serial ? std::to_string(*r.serial) : std::string(),
        r.steps,      std::to_string(r.bytes),
        seconds,      std::to_string(r.exitCode),
    };
    std::string line;
    for (std::size_t i = 0; i < kFields; ++i) {
        line += (i ? "\t" : "") + Escaped(fields[i]);
    }
    return line + "\n";
}

// Digits only, since strtoull by itself would take leading spaces and a sign. Twenty digits is the
// length of 2^64 - 1; a larger number of that length, such as 99999999999999999999, is caught by
// errno.
bool Number(const std::string &text, std::uint64_t &value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// The reverse of Line. When it returns false, `chip` may already be partly filled and must not be
// used.
bool ParseLine(const std::string &line, DoneChip &chip) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        // The line is split at raw tabs before a field is unescaped; the other way round, a tab
        // that belongs to a text would split its field.
        const std::size_t tab = line.find('\t', from);
        std::string field;
        if (!Unescaped(line.substr(from, tab == line.npos ? line.npos : tab - from), field)) {
            return false;
        }
        fields.push_back(field);
        if (tab == line.npos) {
            break;
        }
        from = tab + 1;
    }
    if (fields.size() != kFields || fields[0] != kTag ||
        (fields[3] != "used" && fields[3] != "spoiled")) {
        return false;
    }
    ChipRecord &r = chip.record;
    chip.log = fields[1];
    chip.counter = fields[2];
    chip.outcome = fields[3] == "used" ? SerialOutcome::Used : SerialOutcome::Spoiled;
    r.time = fields[4];
    r.station = fields[5];
    r.job = fields[6];
    r.port = fields[7];
    r.model = fields[8];
    r.firmware = fields[9];
    r.device = fields[10];
    r.dataFile = fields[11];
    r.dataSha256 = fields[12];
    std::uint64_t n = 0;
    r.serial.reset();
    // An empty field is a chip without a number, which is not the same as number 0.
    if (!fields[13].empty()) {
        if (!Number(fields[13], n)) {
            return false;
        }
        r.serial = n;
    }
    r.steps = fields[14];
    if (!Number(fields[15], r.bytes)) {
        return false;
    }
    char *end = nullptr;
    r.seconds = std::strtod(fields[16].c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over makes the line
    // unreadable.
    if (fields[16].empty() || *end != '\0') {
        return false;
    }
    const std::string &code = fields[17];
    // Number takes no sign, so one leading minus is cut off first: "-1" is checked as "1", while
    // "-" alone stays whole and fails. Codes from -255 to 255 pass, which keeps the atoi below in
    // range.
    if (!Number(code.size() > 1 && code[0] == '-' ? code.substr(1) : code, n) || n > 255) {
        return false;
    }
    r.exitCode = std::atoi(code.c_str());
    // A number can only be settled under its counter, so a line with a number and no counter is
    // refused.
    return !chip.counter.empty() || !r.serial;
}

// Opens and locks the journal and reads it whole; `text` stays empty when there is none.
bool ReadLocked(const std::string &journal, JournalFile &file, std::string &text,
                std::string &error) {
    // `file` belongs to the caller, so WriteJournalToLog can read and then rewrite through the
    // same open journal.
    if (!file.Open(journal, false, error)) {
        return false;
    }
    return !file.IsOpen() || file.ReadAll(text, error);
}

// Splits the journal's text into its lines; a last line without its end was cut off by a crash
// mid-write and is not a chip.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != text.npos; from = end + 1) {
        lines.push_back(text.substr(from, end - from));
    }
    if (from < text.size()) {
        lines.push_back(text.substr(from));
    }
    return lines;
}

} // namespace

std::string JournalPath(const std::string &jobPath) {
    const std::size_t slash = jobPath.find_last_of(PathSeparators);
    const std::size_t dot = jobPath.find_last_of('.');
    // The dot counts only if it starts an extension of the file name. In "jobs.d/boot" it belongs
    // to the directory and in ".boot" it begins the name, so both keep their whole path and gain
    // ".qvjournal".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return jobPath + ".qvjournal";
    }
    return jobPath.substr(0, dot) + ".qvjournal";
}

bool KeepInJournal(const std::string &journal, const DoneChip &chip, std::string &error) {
    JournalFile file;
    return file.Open(journal, true, error) && file.Append(Line(chip), error);
}

bool ReadJournal(const std::string &journal, std::vector<DoneChip> &chips, std::size_t &unreadable,
                 std::string &error) {
    chips.clear();
    unreadable = 0;
    JournalFile file;
    std::string text;
    if (!ReadLocked(journal, file, text, error)) {
        return false;
    }
    for (const std::string &line : Lines(text)) {
        DoneChip chip;
        if (ParseLine(line, chip)) {
            chips.push_back(chip);
        } else if (!line.empty()) {
            // Blank lines are passed over without being counted.
            ++unreadable;
        }
    }
    return true;
}

bool WriteJournalToLog(const std::string &journal, ProductionLog &log, const std::string &logShown,
                       std::size_t &written, std::string &error) {
    written = 0;
    JournalFile file;
    std::string text;
    if (!ReadLocked(journal, file, text, error)) {
        return false;
    }
    std::string kept;
    bool stopped = false;
    for (const std::string &line : Lines(text)) {
        DoneChip chip;
        // A line that cannot be parsed is never ours, so it neither reaches the log nor stops the
        // chips after it.
        const bool ours = ParseLine(line, chip) && chip.log == logShown;
        if (!stopped && ours && WriteKeptChip(log, chip, error)) {
            ++written;
            continue;
        }
        // Order matters within one log: once one chip is refused, the later ones wait too.
        stopped = stopped || ours;
        if (!line.empty()) {
            // The line goes back as it was read, not rebuilt from the chip, so unreadable lines
            // and those of other logs survive unchanged.
            kept += line + "\n";
        }
    }
    // With nothing written the journal already holds the right lines and is not rewritten; a
    // missing journal ends here too, with true.
    if (written == 0) {
        return !stopped;
    }
    // The rewrite comes even after a refusal, so that the chips already written leave the journal.
    // Should it fail, they are still there for the next run, where WriteKeptChip finds their
    // records in the log and does not add them twice.
    return file.Replace(kept, error) && !stopped;
}
