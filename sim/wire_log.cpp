// Writes the wire log lines; flushed line by line so a reader never sees half a line.
#include "sim/wire_log.h"

#include <cstdarg>
#include <ctime>

// Turns the simulator's events into text lines in a file, stamped with the seconds since the log
// was opened. LogFormat and LogBytes build their text and pass it to LogLine, which alone writes
// and flushes. All three return at once on a null log or one with no open file, so callers need
// not ask first. OpenWireLog has to come before them, as it sets both the file and the zero of the
// time stamps.
double MonotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int OpenWireLog(WireLog &log, const std::string &path, bool allBytes) {
    log.file = std::fopen(path.c_str(), "w");
    log.allBytes = allBytes;
    log.startTime = MonotonicSeconds();
    return log.file != nullptr;
}

void CloseWireLog(WireLog &log) {
    if (log.file != nullptr)
        std::fclose(log.file);
    log.file = nullptr;
}

void LogLine(WireLog *log, const char *tag, const std::string &text) {
    if (log == nullptr || log->file == nullptr)
        return;
    std::fprintf(log->file, "%.6f %s %s\n", MonotonicSeconds() - log->startTime, tag, text.c_str());
    std::fflush(log->file);
}

void LogFormat(WireLog *log, const char *tag, const char *format, ...) {
    if (log == nullptr || log->file == nullptr)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogLine(log, tag, text);
}

std::string EscapeWireText(const std::string &text) {
    std::string out;
    // Unsigned, so that a byte such as 0xE9 counts as 233, not as a negative number, and is
    // printed with two hex digits.
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void LogBytes(WireLog *log, const char *tag, const uint8_t *data, size_t size) {
    if (log == nullptr || log->file == nullptr || size == 0)
        return;
    // A chunk of 100 bytes shows 64 and then "...", while the count in front still says 100.
    size_t shown = (log->allBytes || size <= 64) ? size : 64;
    std::string text = std::to_string(size) + ":";
    for (size_t i = 0; i < shown; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        text += hex;
    }
    if (shown < size)
        text += " ...";
    text += "  |";
    for (size_t i = 0; i < shown; ++i)
        text += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
    text += "|";
    LogLine(log, tag, text);
}
