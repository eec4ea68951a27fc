// The standard streams of a console program: its arguments, whether a stream is a terminal, and
// text written so that the reader sees its characters. A POSIX and a Win32 implementation.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// GCC's "printf" on MinGW is the old runtime's, which lacks %zu; its "gnu_printf" is C99's on
// every target. Clang knows only "printf", which is C99's.
#if defined(__clang__)
#define QV_PRINTF_LIKE(formatAt, firstAt) __attribute__((format(printf, formatAt, firstAt)))
#else
#define QV_PRINTF_LIKE(formatAt, firstAt) __attribute__((format(gnu_printf, formatAt, firstAt)))
#endif

// Called first in main: readies the standard streams and returns the arguments after the
// program's name, as UTF-8 (on Windows from the wide command line, whatever the code page).
std::vector<std::string> StartConsoleProgram(int argc, char **argv);

// Whether `stream` (stdin, stdout or stderr) is a terminal a person is looking at.
bool IsTerminal(FILE *stream);

// Writes UTF-8 `text` to `stream` (stdout or stderr) in order with what went to it before: on a
// Windows console as the characters themselves, anywhere else as the bytes unchanged.
void WriteText(FILE *stream, const std::string &text);
// printf into WriteText, with C99 formats (%zu) on every platform.
void PrintText(FILE *stream, const char *format, ...) QV_PRINTF_LIKE(2, 3);

// Puts `line` in place of the terminal line the cursor is on (a progress bar redrawn), leaving
// the cursor after it. Only for a stream IsTerminal says is one.
void ReplaceTerminalLine(FILE *stream, const std::string &line);
