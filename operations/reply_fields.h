// Reading the programmer's reply lines: the status code of a Quorvel-22/33 reply, and texts and
// numbers at fixed positions. Positions past the end of a line read as NUL, never as whatever an
// earlier, longer line left in the same buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/ui.h"

// 1 when the reply's first two characters, read with HexToByte, give 0 or 1; else 0, and 0 for a
// line with no hexadecimal digit in those two places (an empty reply says nothing succeeded).
int ReplyCodeOk(const char *reply);

// A reply line copied with everything after its end cleared.
struct ReplyLine {
    char text[112] = {};
};
ReplyLine CopyReply(const char *reply);
// Whether `text` stands at `position` of the line.
bool ReplyHasAt(const ReplyLine &line, std::size_t position, const char *text);

// Reads the programmer's reply into ReplyBuffer (LinkReadReply) and tells whether a whole line
// came with a success code. A reply cut off by a port error or the wait limit is never a success,
// whatever its first characters.
int ReadReplyOk(WindowRef owner);
// ReadReplyOk for a reply that comes at once and whose failure the caller tells in its own box:
// gives up after `limitMs` of silence and shows nothing then (a failed port still shows the
// port's one box).
int ReadReplyOkWithin(WindowRef owner, long limitMs);
