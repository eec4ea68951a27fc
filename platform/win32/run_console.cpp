// Ctrl-C, the operator's answer and the host name on Windows: a console control handler, standard
// input waited on in short slices whether it is a console, a pipe or a file, and the computer's
// DNS name.
#include "platform/run_console.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/operator_answer.h"
#include "platform/win32/text_codec.h"

namespace {
std::atomic<bool> Requested{false};
const char *Notice = "";
// Set with the request, so that a wait for input ends with it instead of at its next slice.
HANDLE RequestEvent = nullptr;
AnswerLineEnds LineEnds;

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // The second one goes on to the default handler, which ends the process.
    if (Requested.exchange(true))
        return FALSE;
    if (RequestEvent != nullptr)
        SetEvent(RequestEvent);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), Notice, static_cast<DWORD>(std::strlen(Notice)),
              &written, nullptr);
    return TRUE;
}

// Waits up to a slice for `handle` or the stop request; true when the handle is signalled.
bool WaitSlice(HANDLE handle) {
    HANDLE both[2] = {RequestEvent, handle};
    DWORD count = RequestEvent != nullptr ? 2 : 1;
    HANDLE *first = RequestEvent != nullptr ? both : both + 1;
    return WaitForMultipleObjects(count, first, FALSE, 100) == WAIT_OBJECT_0 + count - 1;
}

bool ReadConsoleLine(HANDLE in, std::string &line) {
    for (;;) {
        bool ready = WaitSlice(in);
        if (Requested)
            return false;
        if (!ready)
            continue;
        // In line mode the read returns with Enter, or empty when Ctrl-C cuts it short.
        wchar_t buffer[512];
        DWORD n = 0;
        if (!ReadConsoleW(in, buffer, 512, &n, nullptr) || n == 0 || Requested)
            return false;
        std::wstring wide(buffer, n);
        std::size_t end = wide.find_first_of(L"\r\n");
        line = WideToUtf8(wide.substr(0, end));
        if (end != std::wstring::npos)
            return true;
    }
}

bool ReadStreamLine(HANDLE in, bool pipe, std::string &line) {
    for (;;) {
        if (Requested)
            return false;
        if (pipe) {
            DWORD available = 0;
            if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr))
                return false; // the writer has gone: the end of the input
            if (available == 0) {
                if (RequestEvent != nullptr)
                    WaitForSingleObject(RequestEvent, 100);
                else
                    Sleep(100);
                continue;
            }
        }
        char c = 0;
        DWORD n = 0;
        if (!ReadFile(in, &c, 1, &n, nullptr) || n == 0 || Requested)
            return false;
        switch (LineEnds.Take(c)) {
        case AnswerByte::EndOfAnswer:
            return true;
        case AnswerByte::Keep:
            line += c;
            break;
        case AnswerByte::Skip:
            break;
        }
    }
}
} // namespace

void CatchStopRequest(const char *notice) {
    Notice = notice;
    if (RequestEvent == nullptr)
        RequestEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

bool StopRequested() {
    return Requested;
}

bool ReadOperatorLine(std::string &line) {
    line.clear();
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || in == nullptr)
        return false;
    DWORD mode = 0;
    if (GetFileType(in) == FILE_TYPE_CHAR && GetConsoleMode(in, &mode))
        return ReadConsoleLine(in, line);
    return ReadStreamLine(in, GetFileType(in) == FILE_TYPE_PIPE, line);
}

std::string HostName() {
    wchar_t name[256];
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        return "";
    return WideToUtf8(std::wstring(name, size));
}
