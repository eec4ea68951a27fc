// The system's code-page-932 texts as a terminal and a JSON reader take them.
#pragma once
#include <string>

// Cp932ToUtf8, for the texts of the core.
#include "platform/unicode_text.h"

// Line breaks of a message box become blanks, trailing blanks go.
std::string OneLine(const std::string &text);
// A JSON string literal (quotes included) of UTF-8 `text`.
std::string JsonString(const std::string &text);
// Without its leading blanks (the catalogues' maker names begin with one).
std::string Trim(const std::string &text);
