// The journal's file as the system keeps it: opened under a lock that processes take by turns
// (within the log's bound), read whole, appended to and synced, and replaced whole beside itself.
// One POSIX and one Win32 implementation; the journal's lines are log_journal.cpp's.
#pragma once
#include <cstdint>
#include <string>

// A journal holds a shift's chips at most; anything far larger is not ours.
constexpr std::uint64_t kLargestJournal = 64 * 1024 * 1024;

class JournalFile {
public:
    JournalFile() = default;
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    // Opens and locks the journal at `path` (made when `create`), a regular file and no link, the
    // lock taken within kLogCallMilliseconds; the file at the path when it returns, not one a
    // rewrite replaced while this one waited. false with `error`; true and !IsOpen() when there is
    // no journal and `create` is false.
    bool Open(const std::string &path, bool create, std::string &error);
    bool IsOpen() const;
    // The whole journal, at most kLargestJournal bytes.
    bool ReadAll(std::string &text, std::string &error);
    // Appends `line` and syncs it to the disk; a last line a crash cut off is ended first, so that
    // `line` stays a line of its own.
    bool Append(const std::string &line, std::string &error);
    // Puts `text` in the journal's place whole or not at all (written beside it, synced, renamed
    // over it, with its permissions); an empty `text` removes the journal.
    bool Replace(const std::string &text, std::string &error);

private:
    std::string path_;
    std::intptr_t handle_ = -1; // a descriptor on POSIX, a HANDLE on Windows; -1 when not open
};
