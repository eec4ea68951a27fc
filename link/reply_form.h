// The form of a Quorvel-22/33 reply line, judged by every byte: what makes a line a reply at all,
// its status, and the fields after its colon. Pure functions over the received bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A reply line: ends in CR LF, and before that holds no CR, LF, NUL or other control byte (bytes
// from 0x80 up pass: a maker's name comes in code page 932).
bool IsReplyLine(std::string_view line);

// The status of a well-formed reply: exactly two hexadecimal digits, then either the line's CR LF
// or a colon and its fields; -1 for anything else (a damaged line says nothing, neither success
// nor a code to decode).
int WellFormedStatus(std::string_view line);

// The fields after the colon of a well-formed reply, split at commas (none when the line has no
// colon). False when the line is not well formed.
bool ReplyFields(std::string_view line, std::vector<std::string> &fields);

// Whether `field` is `minDigits` to `maxDigits` hexadecimal digits and nothing else.
bool IsHexField(std::string_view field, std::size_t minDigits, std::size_t maxDigits);

// A success that carries a 16-bit check sum, the reply of WT, PG, CP and RD: status 00 or 01, a
// colon, exactly four hexadecimal digits, CR LF. False for anything else; `sum` set when true.
bool SumReplyOk(std::string_view line, uint16_t &sum);
