// Reading the programmer's reply lines: the status code of a Quorvel-22/33 reply, and texts and
// numbers at fixed positions. Positions past the end of a line read as NUL, never as whatever an
// earlier, longer line left in the same buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ui.h"

// 1 when the reply's status (ReplyStatus) is 0 or 1; else 0, and 0 for a line that carries no
// status (an empty reply says nothing succeeded).
int ReplyCodeOk(const char *reply);

// A reply line copied with everything after its end cleared.
struct ReplyLine {
    char text[112] = {};
};
ReplyLine CopyReply(const char *reply);
// Whether `text` stands at `position` of the line.
bool ReplyHasAt(const ReplyLine &line, std::size_t position, const char *text);

// A Quorvel-11 stream's closing success, judged by every byte: 'R', the stream's letter (W, P or
// C), a blank and "OK", then whatever the programmer adds (its sum, in the forms programmers
// have), in a whole reply line (IsReplyLine: no NUL or control byte, CR LF at the end). Only "OK"
// at positions 3 and 4 of a line damaged elsewhere is no success.
bool Quorvel11StreamOk(std::string_view reply, char letter);

// Reads the programmer's reply to a command answered at once, whose failure the caller tells in
// its own box, and tells whether a whole line came with a success code: gives up after `limitMs`
// of silence and shows nothing then (a failed port still shows the port's one box). A reply cut
// off by a port error or the limit is never a success, whatever its first characters.
int ReadReplyOkWithin(WindowRef owner, long limitMs);

// A check sum as a programmer reports it: exactly four hexadecimal digits at `text`, not followed
// by a fifth (`text` holds at least five readable characters, as a ReplyLine's do). Every sum the
// workers compare is read through this one function, so that a sum that came garbled is never taken
// for a number.
std::optional<uint16_t> ParseCheckSum(const char *text);
// The sum of a Quorvel-22/33 success reply, its status, a colon, then the four digits ("00:D419").
std::optional<uint16_t> ReplyCheckSum(const char *reply);
