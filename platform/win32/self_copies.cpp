// Copies of this program on Windows: CreateProcess of this executable in a job that ends them with
// this process, each copy's output read by a thread of its own.
#include "platform/self_copies.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <deque>

#include "platform/command_line.h"
#include "platform/win32/text_codec.h"

namespace {
// What the reader threads hand back to the thread that reports.
struct Finished {
    CRITICAL_SECTION lock;
    HANDLE count = nullptr; // a semaphore: one for each copy that has ended
    std::deque<std::size_t> order;
};

struct Copy {
    std::size_t index = 0;
    HANDLE process = nullptr;
    HANDLE out = nullptr;
    HANDLE reader = nullptr;
    std::string output;
    int exit = 0;
    Finished *finished = nullptr;
    // When the copy last wrote (GetTickCount64), set by its reader; and whether it was ended here
    // for its silence.
    std::atomic<ULONGLONG> heard{0};
    bool stopped = false;
};

DWORD WINAPI ReadCopy(void *param) {
    Copy &c = *static_cast<Copy *>(param);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(c.out, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        c.output.append(buffer, got);
        c.heard = GetTickCount64();
    }
    // The output ends when the copy does; its exit code follows at once.
    WaitForSingleObject(c.process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(c.process, &code);
    c.exit = static_cast<int>(code);
    EnterCriticalSection(&c.finished->lock);
    c.finished->order.push_back(c.index);
    LeaveCriticalSection(&c.finished->lock);
    ReleaseSemaphore(c.finished->count, 1, nullptr);
    return 0;
}

std::string SystemMessage(DWORD error) {
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = text ? WideToUtf8(text) : "";
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

// A standard handle the copy can inherit; null when there is none.
HANDLE Inheritable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return nullptr;
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

// The variable that tells a copy which inherited handle its handed text comes on: the number is
// no secret, the text on the pipe is seen by that copy only.
constexpr const wchar_t *kHandedPipeVariable = L"QV_HANDED_PIPE";

bool StartCopy(Copy &c, const std::wstring &self, const std::vector<std::string> &args, HANDLE job,
               const std::string &handed, std::string &why) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        why = SystemMessage(GetLastError());
        return false;
    }
    HANDLE handRead = nullptr, handWrite = nullptr;
    if (!handed.empty()) {
        if (!CreatePipe(&handRead, &handWrite, nullptr, 0)) {
            why = SystemMessage(GetLastError());
            CloseHandle(readEnd);
            CloseHandle(writeEnd);
            return false;
        }
        // Inherited by this copy alone: closed here as soon as it has started.
        SetHandleInformation(handRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        SetEnvironmentVariableW(
            kHandedPipeVariable,
            std::to_wstring(reinterpret_cast<unsigned long long>(handRead)).c_str());
    }
    // Only this copy inherits this write end: it is made inheritable just for its start, and the
    // other copies' write ends are closed by then.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Inheritable(STD_INPUT_HANDLE);
    start.hStdOutput = writeEnd;
    start.hStdError = Inheritable(STD_ERROR_HANDLE);
    std::vector<std::string> line = {WideToUtf8(self)};
    line.insert(line.end(), args.begin(), args.end());
    std::wstring commandLine = Utf8ToWide(JoinCommandLine(line));
    PROCESS_INFORMATION info{};
    BOOL ok = CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_SUSPENDED, nullptr, nullptr, &start, &info);
    DWORD error = GetLastError();
    CloseHandle(writeEnd);
    if (handRead != nullptr) {
        SetEnvironmentVariableW(kHandedPipeVariable, nullptr);
        CloseHandle(handRead);
    }
    if (ok && handWrite != nullptr) {
        // A connection string is far smaller than a pipe's buffer: this write does not wait. A
        // copy that got less finds the text cut and stops.
        DWORD written = 0;
        WriteFile(handWrite, handed.data(), static_cast<DWORD>(handed.size()), &written, nullptr);
    }
    if (handWrite != nullptr)
        CloseHandle(handWrite);
    if (!ok) {
        CloseHandle(readEnd);
        why = SystemMessage(error);
        return false;
    }
    if (job != nullptr)
        AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    c.process = info.hProcess;
    c.out = readEnd;
    return true;
}

// A job whose copies end when its last handle, this process's, closes.
HANDLE CopiesJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}
} // namespace

bool ReadHandedText(std::string &text) {
    text.clear();
    wchar_t number[32];
    const DWORD length = GetEnvironmentVariableW(kHandedPipeVariable, number, 32);
    SetEnvironmentVariableW(kHandedPipeVariable, nullptr);
    if (length == 0 || length >= 32)
        return false;
    wchar_t *end = nullptr;
    const unsigned long long value = std::wcstoull(number, &end, 10);
    if (end == number || *end != L'\0' || value == 0)
        return false;
    const HANDLE pipe = reinterpret_cast<HANDLE>(value);
    if (GetFileType(pipe) != FILE_TYPE_PIPE)
        return false;
    // The parent writes the text and closes its end as soon as this copy has started; a parent
    // that never does is given up after a few seconds.
    const ULONGLONG deadline = GetTickCount64() + 5000;
    bool ended = false;
    while (!ended && GetTickCount64() < deadline) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
            ended = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        if (waiting == 0) {
            Sleep(5);
            continue;
        }
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr)) {
            ended = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        text.append(buffer, got);
    }
    CloseHandle(pipe);
    return ended && !text.empty();
}

void RunSelfCopies(const std::vector<std::vector<std::string>> &argLists, long silenceLimitMs,
                   const std::function<void(const SelfCopyEnd &)> &ended,
                   const std::string &handed) {
    const ULONGLONG limit = silenceLimitMs > 0 ? static_cast<ULONGLONG>(silenceLimitMs) : 1;
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    std::wstring self(path, length);
    // Kept for the whole process: closing it would end the copies.
    static HANDLE job = CopiesJob();

    Finished finished;
    InitializeCriticalSection(&finished.lock);
    finished.count = CreateSemaphoreW(nullptr, 0, static_cast<LONG>(argLists.size() + 1), nullptr);
    std::deque<Copy> copies(argLists.size());
    std::size_t running = 0;
    for (std::size_t i = 0; i < argLists.size(); ++i) {
        Copy &c = copies[i];
        c.index = i;
        c.finished = &finished;
        std::string why;
        bool started =
            finished.count != nullptr && StartCopy(c, self, argLists[i], job, handed, why);
        if (started) {
            c.heard = GetTickCount64();
            c.reader = CreateThread(nullptr, 0, ReadCopy, &c, 0, nullptr);
            if (c.reader != nullptr) {
                ++running;
                continue;
            }
            why = SystemMessage(GetLastError());
            TerminateProcess(c.process, 1);
            CloseHandle(c.process);
            CloseHandle(c.out);
        }
        SelfCopyEnd end;
        end.index = i;
        end.output = why.empty() ? "no semaphore" : why;
        ended(end);
    }
    while (running > 0) {
        // Until the next copy ends, or the first of the running ones has been silent too long.
        ULONGLONG now = GetTickCount64(), due = now + 60000;
        for (Copy &c : copies)
            if (c.reader != nullptr && !c.stopped)
                due = std::min(due, c.heard + limit);
        DWORD wait = due > now ? static_cast<DWORD>(due - now) : 0;
        if (WaitForSingleObject(finished.count, wait) != WAIT_OBJECT_0) {
            // Silent for the whole limit: ended here. Its reader sees the output close as the
            // system ends it, and reports it as for any copy.
            now = GetTickCount64();
            for (Copy &c : copies)
                if (c.reader != nullptr && !c.stopped && now - c.heard >= limit) {
                    c.stopped = true;
                    TerminateProcess(c.process, 128 + 9);
                }
            continue;
        }
        EnterCriticalSection(&finished.lock);
        std::size_t index = finished.order.front();
        finished.order.pop_front();
        LeaveCriticalSection(&finished.lock);
        Copy &c = copies[index];
        WaitForSingleObject(c.reader, INFINITE);
        CloseHandle(c.reader);
        c.reader = nullptr;
        CloseHandle(c.out);
        CloseHandle(c.process);
        --running;
        SelfCopyEnd end;
        end.index = index;
        end.started = true;
        end.stopped = c.stopped;
        end.exit = c.exit;
        end.output = std::move(c.output);
        ended(end);
    }
    if (finished.count != nullptr)
        CloseHandle(finished.count);
    DeleteCriticalSection(&finished.lock);
}
