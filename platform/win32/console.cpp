// The standard streams on Windows: the wide command line as UTF-8, "\n" line ends as on POSIX, and
// a console shown its characters through the wide console calls.
#include "platform/console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/win32/text_codec.h"

namespace {
HANDLE StreamHandle(FILE *stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}
} // namespace

std::vector<std::string> StartConsoleProgram(int argc, char **argv) {
    // The bytes a script, a JSON reader or a gang's parent reads are those of the POSIX build:
    // no carriage return is put before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(WideToUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

bool IsTerminal(FILE *stream) {
    return IsConsole(StreamHandle(stream));
}

void WriteText(FILE *stream, const std::string &text) {
    HANDLE handle = StreamHandle(stream);
    if (!IsConsole(handle)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // What the runtime still holds for the stream goes first.
    std::fflush(stream);
    std::wstring wide = Utf8ToWide(text);
    const wchar_t *next = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD put = 0;
        DWORD chunk = static_cast<DWORD>(left < 4096 ? left : 4096);
        if (!WriteConsoleW(handle, next, chunk, &put, nullptr) || put == 0)
            return;
        next += put;
        left -= put;
    }
}

void ReplaceTerminalLine(FILE *stream, const std::string &line) {
    HANDLE handle = StreamHandle(stream);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!IsConsole(handle) || !GetConsoleScreenBufferInfo(handle, &screen)) {
        WriteText(stream, "\r" + line);
        return;
    }
    std::fflush(stream);
    // Blank the cursor's row and start it again; no escape sequences, which older consoles print
    // as they are.
    COORD rowStart{0, screen.dwCursorPosition.Y};
    DWORD blanked = 0;
    FillConsoleOutputCharacterW(handle, L' ', static_cast<DWORD>(screen.dwSize.X), rowStart,
                                &blanked);
    SetConsoleCursorPosition(handle, rowStart);
    // A line that wrapped would leave its start behind on the row above at every redraw.
    std::wstring wide = Utf8ToWide(line);
    std::size_t fits = screen.dwSize.X > 1 ? static_cast<std::size_t>(screen.dwSize.X - 1) : 0;
    if (wide.size() > fits)
        wide.resize(fits);
    DWORD put = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
}
