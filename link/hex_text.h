// Hexadecimal text conversions used for replies, settings values, catalogue codes and text records.
#pragma once
#include <cstdint>
#include <string>

// Reads exactly `count` characters (NULs included); non-digits are skipped; wraps in 32 bits.
uint32_t HexToInt(const char *text, unsigned count);
// Skips leading '0's, then every character of the rest shifts the value, digits add to it;
// stops early at a NUL.
uint32_t HexToIntTrim(const char *text, unsigned count);
// HexToInt kept to 8 bits: only the last two digits seen count.
uint8_t HexToByte(const char *text, unsigned count);
// Lower-case hexadecimal without leading zeros ("0" for zero), as the settings file stores numbers.
std::string LowerHex(unsigned value);
// Two upper-case digits and a NUL in one static buffer that the next call overwrites.
const char *ByteToHex(uint8_t value);

// Value of one hexadecimal digit, or -1 for any other character.
int HexDigitValue(char c);
// The status code of a Quorvel-22/33 reply line, the one reading of it for every caller: the
// line's WellFormedStatus (link/reply_form.h), read up to its first NUL. -1 unless the line is
// two hexadecimal digits, then CR LF or a colon and fields, then CR LF: a damaged or status-less
// line says nothing about success, and no caller may take it for 0 or decode it as an error.
int ReplyStatus(const char *line);
