// The journal's file on Windows: a lock on one byte far past the end between processes (no reader
// or writer of the lines is kept out by it), FlushFileBuffers, and a rewrite renamed over the
// journal, which every opener shares for deletion so that the rename can replace it.
#include "logbook/journal_file.h"

#include <windows.h>

#include "logbook/production_log.h"
#include "platform/data_file.h"
#include "platform/win32/text_codec.h"

namespace {

HANDLE Win(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string Problem(const std::string &journal, const char *what) {
    return journal + ": " + what + " (system error " + std::to_string(GetLastError()) + ")";
}

// Where the lock is taken: far past any journal's end, so it guards the turn and nothing else.
constexpr DWORD kLockOffsetHigh = 0x40000000;

OVERLAPPED LockPlace() {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    return place;
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

HANDLE OpenShared(const std::wstring &path, DWORD access, DWORD disposition) {
    // Links are opened as themselves and refused below, never followed.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

bool WriteAll(HANDLE file, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        if (!WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &n,
                       nullptr) ||
            n == 0) {
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

JournalFile::~JournalFile() {
    if (handle_ != -1) {
        CloseHandle(Win(handle_));
    }
}

bool JournalFile::IsOpen() const {
    return handle_ != -1;
}

bool JournalFile::Open(const std::string &path, bool create, std::string &error) {
    path_ = path;
    const std::wstring wide = Utf8ToWide(path);
    const ULONGLONG deadline = GetTickCount64() + kLogCallMilliseconds;
    for (;;) {
        const HANDLE file =
            OpenShared(wide, GENERIC_READ | GENERIC_WRITE, create ? OPEN_ALWAYS : OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD why = GetLastError();
            if (!create && (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND)) {
                return true;
            }
            error = Problem(path, "cannot be opened");
            return false;
        }
        handle_ = reinterpret_cast<std::intptr_t>(file);
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            error = path + ": is not a regular file";
            return false;
        }
        for (;;) {
            OVERLAPPED place = LockPlace();
            if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                           &place)) {
                break;
            }
            if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
                error = Problem(path, "cannot be locked");
                return false;
            }
            if (GetTickCount64() > deadline) {
                error = path + ": another qvprog keeps it locked";
                return false;
            }
            Sleep(5);
        }
        const HANDLE now = OpenShared(wide, 0, OPEN_EXISTING);
        const bool same = now != INVALID_HANDLE_VALUE && SameFile(file, now);
        if (now != INVALID_HANDLE_VALUE) {
            CloseHandle(now);
        }
        if (same) {
            return true;
        }
        // Rewritten or emptied while this one waited: the path holds another file now.
        CloseHandle(file);
        handle_ = -1;
    }
}

bool JournalFile::ReadAll(std::string &text, std::string &error) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(Win(handle_), &size) ||
        static_cast<std::uint64_t>(size.QuadPart) > kLargestJournal) {
        error = path_ + ": larger than a journal can be";
        return false;
    }
    text.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(got);
        DWORD n = 0;
        if (!ReadFile(Win(handle_), &text[got], static_cast<DWORD>(text.size() - got), &n, &at) ||
            n == 0) {
            error = Problem(path_, "cannot be read");
            return false;
        }
        got += n;
    }
    return true;
}

bool JournalFile::Append(const std::string &line, std::string &error) {
    const HANDLE file = Win(handle_);
    std::string text = line;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size.QuadPart - 1);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart - 1) >> 32);
        char last = '\n';
        DWORD n = 0;
        if (ReadFile(file, &last, 1, &n, &at) && n == 1 && last != '\n') {
            text = "\n" + text;
        }
    }
    LARGE_INTEGER none{};
    if (!SetFilePointerEx(file, none, nullptr, FILE_END) || !WriteAll(file, text) ||
        !FlushFileBuffers(file)) {
        error = Problem(path_, "cannot be written");
        return false;
    }
    return true;
}

// Windows renames no file over one that is open, as the journal is here (and in every process
// that waits for it); but an open file that all its openers share for deletion may itself be
// renamed. So the journal is first moved aside, which frees its name at once, and the rewrite
// takes the name; a journal made there meanwhile by another process gets the rewrite's lines
// appended under its own lock instead.
bool JournalFile::Replace(const std::string &text, std::string &error) {
    const std::wstring wide = Utf8ToWide(path_);
    const std::wstring aside = Utf8ToWide(path_ + "." + RandomNameTag() + ".old");
    std::wstring rewrite;
    if (!text.empty()) {
        // A new name nobody could plant beforehand (CREATE_NEW), beside the journal.
        rewrite = Utf8ToWide(path_ + "." + RandomNameTag() + ".tmp");
        const HANDLE out = CreateFileW(rewrite.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool written =
            out != INVALID_HANDLE_VALUE && WriteAll(out, text) && FlushFileBuffers(out);
        if (out != INVALID_HANDLE_VALUE) {
            CloseHandle(out);
        }
        if (!written) {
            error = Problem(path_, "cannot be rewritten");
            DeleteFileW(rewrite.c_str());
            return false;
        }
    }
    if (!MoveFileExW(wide.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = Problem(path_, text.empty() ? "cannot be removed" : "cannot be rewritten");
        if (!rewrite.empty()) {
            DeleteFileW(rewrite.c_str());
        }
        return false;
    }
    bool ok = true;
    if (!rewrite.empty() && !MoveFileExW(rewrite.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(rewrite.c_str());
        JournalFile there;
        ok = there.Open(path_, true, error) && there.Append(text, error);
    }
    // Gone once the last process that has it open closes it.
    DeleteFileW(aside.c_str());
    return ok;
}
