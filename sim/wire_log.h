// The simulator's wire log: one timestamped line per event, written as it happens.
//
// Both directions of the line and each decoded command are logged, so that a test can read them
// while qvsim runs.
//
// Line format: "<seconds since start, 6 decimals> <TAG> <text>", for example
//   0.012345 CMD TS23, AMD,Am27C256
// Tags: START, LINE, RX, TX, CMD, REPLY, XFER, RECORD, FAULT, NOTE, STOP. Texts of commands and
// replies are escaped: printable ASCII as is, a backslash as "\\", CR "\r", LF "\n", any other
// byte "\xNN". RX and TX show bytes in hexadecimal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct WireLog {
    FILE *file = nullptr;
    bool allBytes = false; // log every byte of a chunk, not only its first 64
    double startTime = 0;
};

// Opens the log (truncating it); 0 when it cannot be opened.
int OpenWireLog(WireLog &log, const std::string &path, bool allBytes);
void CloseWireLog(WireLog &log);
// Seconds on the monotonic clock.
double MonotonicSeconds();

// One line with the tag and the text as given.
void LogLine(WireLog *log, const char *tag, const std::string &text);
// printf-style variant.
void LogFormat(WireLog *log, const char *tag, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// One line of bytes in hexadecimal with their printable form.
void LogBytes(WireLog *log, const char *tag, const uint8_t *data, size_t size);
// The escaped form of a command or reply text.
std::string EscapeWireText(const std::string &text);
