// The standard streams on POSIX: the arguments and the bytes pass as they are.
#include "platform/console.h"

#include <unistd.h>

std::vector<std::string> StartConsoleProgram(int argc, char **argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool IsTerminal(FILE *stream) {
    return isatty(fileno(stream)) != 0;
}

void WriteText(FILE *stream, const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void ReplaceTerminalLine(FILE *stream, const std::string &line) {
    // Back to the start of the line and erase it, then the new text.
    WriteText(stream, "\r\033[K" + line);
}
