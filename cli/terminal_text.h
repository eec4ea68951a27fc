// The system's code-page-932 texts as a terminal and a JSON reader take them.
#pragma once
#include <string>

// Code page 932 to UTF-8; a byte sequence the table lacks becomes '?'.
std::string Cp932ToUtf8(const std::string &text);
// Line breaks of a message box become blanks, trailing blanks go.
std::string OneLine(const std::string &text);
// A JSON string literal (quotes included) of UTF-8 `text`.
std::string JsonString(const std::string &text);
// Without its leading blanks (the catalogues' maker names begin with one).
std::string Trim(const std::string &text);
