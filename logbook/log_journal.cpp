// The journal beside a job: one line a chip, appended under a lock and synced, rewritten beside
// itself and renamed into place when chips leave it for the log.
#include "logbook/log_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char *kTag = "chip1";
constexpr std::size_t kFields = 18;
// A journal holds a shift's chips at most; anything far larger is not ours.
constexpr off_t kLargestJournal = 64 * 1024 * 1024;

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

bool Number(const std::string &text, std::uint64_t &value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool ParseLine(const std::string &line, DoneChip &chip) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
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
    if (fields[16].empty() || *end != '\0') {
        return false;
    }
    const std::string &code = fields[17];
    if (!Number(code.size() > 1 && code[0] == '-' ? code.substr(1) : code, n) || n > 255) {
        return false;
    }
    r.exitCode = std::atoi(code.c_str());
    return !chip.counter.empty() || !r.serial;
}

std::string Problem(const std::string &journal, const char *what) {
    return journal + ": " + what + ": " + std::strerror(errno);
}

// The journal open and locked, the lock taken within the log's bound; the file at the path, not
// one a rewrite has since replaced.
class LockedJournal {
public:
    ~LockedJournal() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // false with `error`; true with fd() < 0 when there is no journal and `create` is false.
    bool Open(const std::string &path, bool create, std::string &error) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogCallMilliseconds);
        for (;;) {
            const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
            fd_ = open(path.c_str(), flags, 0666);
            if (fd_ < 0) {
                if (errno == ENOENT && !create) {
                    return true;
                }
                error = Problem(path, "cannot be opened");
                return false;
            }
            struct stat opened {};
            if (fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                error = path + ": is not a regular file";
                return false;
            }
            while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    error = Problem(path, "cannot be locked");
                    return false;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    error = path + ": another qvprog keeps it locked";
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            struct stat now {};
            if (stat(path.c_str(), &now) == 0 && now.st_ino == opened.st_ino &&
                now.st_dev == opened.st_dev) {
                return true;
            }
            // Rewritten or emptied while this one waited: the path holds another file now.
            close(fd_);
            fd_ = -1;
        }
    }
    int fd() const { return fd_; }

    bool ReadAll(const std::string &path, std::string &text, std::string &error) {
        struct stat info {};
        if (fstat(fd_, &info) != 0 || info.st_size > kLargestJournal) {
            error = path + ": larger than a journal can be";
            return false;
        }
        text.assign(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = pread(fd_, &text[got], text.size() - got, static_cast<off_t>(got));
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                error = Problem(path, "cannot be read");
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
};

bool WriteAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new name in a folder (the journal made, or renamed into place) lasts a power cut only once
// the folder itself is synced.
void SyncFolderOf(const std::string &path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Splits the journal's text into its lines; a last line without its end was cut off by a crash
// mid-write and is not a chip.
// Opens and locks the journal and reads it whole; `text` stays empty when there is none.
bool ReadLocked(const std::string &journal, LockedJournal &file, std::string &text,
                std::string &error) {
    if (!file.Open(journal, false, error)) {
        return false;
    }
    return file.fd() < 0 || file.ReadAll(journal, text, error);
}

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
    const std::size_t slash = jobPath.find_last_of('/');
    const std::size_t dot = jobPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return jobPath + ".qvjournal";
    }
    return jobPath.substr(0, dot) + ".qvjournal";
}

bool KeepInJournal(const std::string &journal, const DoneChip &chip, std::string &error) {
    LockedJournal file;
    if (!file.Open(journal, true, error)) {
        return false;
    }
    std::string line = Line(chip);
    // A line cut off by a crash is ended first, so that this chip stays a line of its own.
    char last = '\n';
    struct stat info {};
    if (fstat(file.fd(), &info) == 0 && info.st_size > 0 &&
        pread(file.fd(), &last, 1, info.st_size - 1) == 1 && last != '\n') {
        line = "\n" + line;
    }
    if (!WriteAll(file.fd(), line) || fsync(file.fd()) != 0) {
        error = Problem(journal, "cannot be written");
        return false;
    }
    if (info.st_size == 0) {
        SyncFolderOf(journal);
    }
    return true;
}

bool ReadJournal(const std::string &journal, std::vector<DoneChip> &chips, std::size_t &unreadable,
                 std::string &error) {
    chips.clear();
    unreadable = 0;
    LockedJournal file;
    std::string text;
    if (!ReadLocked(journal, file, text, error)) {
        return false;
    }
    for (const std::string &line : Lines(text)) {
        DoneChip chip;
        if (ParseLine(line, chip)) {
            chips.push_back(chip);
        } else if (!line.empty()) {
            ++unreadable;
        }
    }
    return true;
}

bool WriteJournalToLog(const std::string &journal, ProductionLog &log, const std::string &logShown,
                       std::size_t &written, std::string &error) {
    written = 0;
    LockedJournal file;
    std::string text;
    if (!ReadLocked(journal, file, text, error)) {
        return false;
    }
    std::string kept;
    bool stopped = false;
    for (const std::string &line : Lines(text)) {
        DoneChip chip;
        const bool ours = ParseLine(line, chip) && chip.log == logShown;
        if (!stopped && ours && WriteKeptChip(log, chip, error)) {
            ++written;
            continue;
        }
        // Order matters within one log: once one chip is refused, the later ones wait too.
        stopped = stopped || ours;
        if (!line.empty()) {
            kept += line + "\n";
        }
    }
    if (written == 0) {
        return !stopped;
    }
    if (kept.empty()) {
        if (unlink(journal.c_str()) != 0) {
            error = Problem(journal, "cannot be removed");
            return false;
        }
        return !stopped;
    }
    // A name nobody can guess or plant beforehand, in the journal's folder so that the rename
    // replaces it in one step; the journal's mode is kept.
    std::string rewrite = journal + ".XXXXXX";
    const int out = mkstemp(rewrite.data());
    struct stat mode {};
    const bool ok = out >= 0 && fstat(file.fd(), &mode) == 0 &&
                    fchmod(out, mode.st_mode & 07777) == 0 && WriteAll(out, kept) &&
                    fsync(out) == 0;
    if (out >= 0) {
        close(out);
    }
    if (!ok || rename(rewrite.c_str(), journal.c_str()) != 0) {
        error = Problem(journal, "cannot be rewritten");
        if (out >= 0) {
            unlink(rewrite.c_str());
        }
        return false;
    }
    SyncFolderOf(journal);
    return !stopped;
}
