// The system's code-page-932 texts as a terminal and a JSON reader take them.
#pragma once
#include <string>

// Cp932ToUtf8, for the texts of the core.
#include "platform/unicode_text.h"
// VisibleText, for what comes from outside.
#include "platform/visible_text.h"

// Line breaks of a message box become blanks, trailing blanks go.
std::string OneLine(const std::string &text);
// A JSON string literal (quotes included) that is valid UTF-8 whatever `text` holds: the log's
// JsonQuoted (a firmware text from the programmer is any bytes it sends).
std::string JsonString(const std::string &text);
// Without its leading blanks (the catalogues' maker names begin with one).
std::string Trim(const std::string &text);
