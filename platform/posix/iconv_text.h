// The one conversion loop over iconv that the POSIX text conversions share.
#pragma once
#include <cstddef>
#include <string>

// How many input bytes to pass over where iconv stops at a character it cannot convert; `rest`
// points at that character and `left` counts the bytes from there to the end.
using IconvSkip = std::size_t (*)(const char *rest, std::size_t left);

// Converts `in` from the code set `from` to `to` into `out`, with one '?' for every character that
// cannot be converted. False, and `out` untouched, when iconv has no such conversion.
bool IconvConvert(const char *to, const char *from, std::string in, IconvSkip skip,
                  std::string &out);
