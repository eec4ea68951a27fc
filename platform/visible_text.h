// Text from outside (a job's name, a file name, a programmer's firmware text, a log's records) made
// safe for a terminal: its control characters shown as escapes, so that none of them moves the
// cursor, changes colours or sends the terminal a command.
#pragma once
#include <string>

// Every control character (C0, DEL, and C1 written in UTF-8) as "\x1b" or "\u009b"; all else,
// a backslash and bytes of UTF-8 or code page 932 included, as it is.
std::string VisibleText(const std::string &text);
// VisibleText for text of several lines: line feeds stay.
std::string VisibleLines(const std::string &text);
