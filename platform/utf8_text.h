// Well-formed UTF-8, for the outputs a JSON reader or a terminal takes: what begins a character
// and whether a whole text is made of them.
#pragma once
#include <cstddef>
#include <string>

// The length of the well-formed UTF-8 sequence at `at` (no overlong form, no surrogate, nothing
// past U+10FFFF); 0 when none begins there.
std::size_t Utf8SequenceAt(const std::string &text, std::size_t at);
bool IsUtf8(const std::string &text);
// `text` with every byte that begins no well-formed sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string &text);
