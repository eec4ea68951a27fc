// The journal's file on POSIX: flock between processes, fsync of the file and of its folder where
// a name appears, mkstemp and rename for a rewrite.
#include "logbook/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "logbook/production_log.h"

namespace {

// Keeps the journal as one locked descriptor: Open takes the lock and makes sure the path still
// names the locked file, and ReadAll, Append and Replace then work under that lock until the
// destructor closes the descriptor. These three need a successful Open with IsOpen() true. Appends
// go to the file in place, while a rewrite is a new file renamed over the path, which is why Open
// has to compare the two. Problem reads errno, so call it before anything else can change it.
std::string Problem(const std::string &journal, const char *what) {
    return journal + ": " + what + ": " + std::strerror(errno);
}

// write may take only part of the text, so the loop goes on from `done`; a signal's interruption
// is retried, and a write of nothing counts as failure rather than looping for ever.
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
    // The slash is kept, so "/journal" gives "/" and not an empty name; a bare file name gives the
    // current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a folder that cannot be opened or synced is not reported to the caller.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

JournalFile::~JournalFile() {
    if (handle_ >= 0) {
        close(static_cast<int>(handle_));
    }
}

bool JournalFile::IsOpen() const {
    return handle_ >= 0;
}

bool JournalFile::Open(const std::string &path, bool create, std::string &error) {
    path_ = path;
    // Set once, outside the loop, so waiting again after a reopen does not start a new allowance.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogCallMilliseconds);
    for (;;) {
        const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
        const int fd = open(path.c_str(), flags, 0666);
        if (fd < 0) {
            // Success with handle_ still -1, which IsOpen() reports as no journal.
            if (errno == ENOENT && !create) {
                return true;
            }
            error = Problem(path, "cannot be opened");
            return false;
        }
        // Stored before the checks, so that the destructor closes the descriptor on the failure
        // returns below.
        handle_ = fd;
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            error = path + ": is not a regular file";
            return false;
        }
        // Polled without blocking, because a blocking flock could not keep to the deadline. The
        // time is looked at only after a failed try, so a free lock is taken at the first attempt.
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
        // The lock belongs to the open file, not to its name, so after a Replace by another
        // process a waiter gets the lock on the old file. Device and inode together tell whether
        // the path still means this one; without the check, lines would be appended to a file no
        // longer reachable by name.
        if (stat(path.c_str(), &now) == 0 && now.st_ino == opened.st_ino &&
            now.st_dev == opened.st_dev) {
            return true;
        }
        // Rewritten or emptied while this one waited: the path holds another file now.
        close(fd);
        // Back to -1, because the next round may find no journal and return true, and the
        // destructor must not close this descriptor twice.
        handle_ = -1;
    }
}

bool JournalFile::ReadAll(std::string &text, std::string &error) {
    const int fd = static_cast<int>(handle_);
    struct stat info {};
    // The bound is checked before the text is allocated at that size.
    if (fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) > kLargestJournal) {
        error = path_ + ": larger than a journal can be";
        return false;
    }
    text.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = pread(fd, &text[got], text.size() - got, static_cast<off_t>(got));
        // An end of file before the expected size counts as a failure too, so a shortened text is
        // not returned as whole.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            error = Problem(path_, "cannot be read");
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool JournalFile::Append(const std::string &line, std::string &error) {
    const int fd = static_cast<int>(handle_);
    std::string text = line;
    // Starts as a newline, so an empty file or a failed read adds no extra line end. After a
    // cut-off "abc", appending "def" with its newline writes a newline first, and "abc" stays a
    // line of its own.
    char last = '\n';
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) == 1 &&
        last != '\n') {
        text = "\n" + text;
    }
    if (!WriteAll(fd, text) || fsync(fd) != 0) {
        error = Problem(path_, "cannot be written");
        return false;
    }
    // The size is from before the write: 0 means the file may just have been made, and its name
    // needs the folder synced.
    if (info.st_size == 0) {
        SyncFolderOf(path_);
    }
    return true;
}

bool JournalFile::Replace(const std::string &text, std::string &error) {
    // After either kind of replacement handle_ still refers to the old file; open the journal
    // again before working on what the path now holds.
    if (text.empty()) {
        if (unlink(path_.c_str()) != 0) {
            error = Problem(path_, "cannot be removed");
            return false;
        }
        return true;
    }
    // A name nobody can guess or plant beforehand, in the journal's folder so that the rename
    // replaces it in one step; the journal's mode is kept.
    std::string rewrite = path_ + ".XXXXXX";
    // mkstemp fills in the X's in place, so from here on `rewrite` is the real name.
    const int out = mkstemp(rewrite.data());
    struct stat mode {};
    // mkstemp makes the file private to its owner, so the journal's permission bits are copied
    // over. The sync has to come before the rename, or a power cut could leave the journal's name
    // on unfinished contents.
    const bool ok = out >= 0 && fstat(static_cast<int>(handle_), &mode) == 0 &&
                    fchmod(out, mode.st_mode & 07777) == 0 && WriteAll(out, text) &&
                    fsync(out) == 0;
    if (out >= 0) {
        close(out);
    }
    if (!ok || rename(rewrite.c_str(), path_.c_str()) != 0) {
        error = Problem(path_, "cannot be rewritten");
        if (out >= 0) {
            unlink(rewrite.c_str());
        }
        return false;
    }
    SyncFolderOf(path_);
    return true;
}
