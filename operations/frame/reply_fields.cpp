// Status codes and fields of reply lines.
#include "operations/frame/reply_fields.h"

#include <cstring>

#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/reply_form.h"

// Judges reply lines and pulls fields out of them. CopyReply puts a line into a zero-filled
// ReplyLine, and ReplyCheckSum works on such a copy, so that its fixed positions stay readable
// however short the reply was. A malformed sum comes back as nullopt, not as 0, because 0000 is
// itself a sum that can be reported.
int ReplyCodeOk(const char *reply) {
    // ReplyStatus is -1 for a line that carries no status at all: an empty reply is no success.
    const int status = ReplyStatus(reply);
    return status == 0 || status == 1 ? 1 : 0;
}

ReplyLine CopyReply(const char *reply) {
    ReplyLine line;
    // At most 111 characters are taken, so the last byte of the array stays NUL and a longer line
    // is cut.
    std::size_t length = strnlen(reply, sizeof line.text - 1);
    std::memcpy(line.text, reply, length);
    return line;
}

bool ReplyHasAt(const ReplyLine &line, std::size_t position, const char *text) {
    std::size_t length = std::strlen(text);
    if (position + length >= sizeof line.text)
        return false;
    return std::memcmp(line.text + position, text, length) == 0;
}

bool Quorvel11StreamOk(std::string_view reply, char letter) {
    return IsReplyLine(reply) && reply.size() >= 7 && reply[0] == 'R' && reply[1] == letter &&
           reply.substr(2, 3) == " OK";
}

int ReadReplyOkWithin(WindowRef owner, long limitMs) {
    const Reply reply = LinkReadReplyWithin(owner, limitMs);
    return reply.Complete() && ReplyCodeOk(reply.text.c_str()) ? 1 : 0;
}

std::optional<uint16_t> ParseCheckSum(const char *text) {
    uint16_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        // "D419" builds up as 13, 212, 3393, 54297; four digits just fill the 16 bits.
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    if (HexDigitValue(text[4]) >= 0)
        return std::nullopt;
    return value;
}

std::optional<uint16_t> ReplyCheckSum(const char *reply) {
    const ReplyLine line = CopyReply(reply);
    if (line.text[0] == '\0' || line.text[1] == '\0' || line.text[2] != ':')
        return std::nullopt;
    return ParseCheckSum(line.text + 3);
}
