// Judging the Quorvel-11's answers inside a stream.
#include "operations/quorvel11/stream_replies.h"

#include <string>

#include "link/hex_text.h"
#include "link/reply_form.h"

namespace {
// The line without its CR LF; false when anything else in it is a control byte or a NUL.
bool LineBody(std::string_view line, std::string_view &body) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        line.remove_suffix(2);
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    body = line;
    return true;
}

bool HexAt(std::string_view body, std::size_t at, std::size_t digits) {
    return body.size() >= at + digits && IsHexField(body.substr(at, digits), digits, digits);
}

uint32_t HexValue(std::string_view body, std::size_t at, std::size_t digits) {
    const std::string field(body.substr(at, digits));
    return HexToInt(field.c_str(), static_cast<unsigned>(digits));
}

// The programmer's own words after "NG  ": lower-case letters and blanks, at least one letter.
bool IsRefusalText(std::string_view text) {
    bool letter = false;
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            letter = true;
        else if (c != ' ')
            return false;
    }
    return letter;
}

// A located report: the address in range, or the line is no report of this range's chip.
StreamReply Located(StreamReply r, uint32_t deviceStart, uint32_t deviceEnd) {
    if (r.address < deviceStart || r.address > deviceEnd)
        r.kind = StreamReplyKind::Garbled;
    return r;
}
} // namespace

StreamReply JudgeProgramBlankReply(std::string_view reply, uint32_t deviceStart,
                                   uint32_t deviceEnd) {
    StreamReply r;
    std::string_view body;
    if (!IsReplyLine(reply) || !LineBody(reply, body))
        return r;
    r.letter = 'P';
    if (body == "RP OK") {
        r.kind = StreamReplyKind::Blank;
        return r;
    }
    if (body.substr(0, 7) != "RP NG  ")
        return r;
    if (IsRefusalText(body.substr(7))) {
        r.kind = StreamReplyKind::Refusal;
        return r;
    }
    if (body.size() != 15 || !HexAt(body, 7, 5) || body[12] != ' ' || !HexAt(body, 13, 2))
        return r;
    r.kind = StreamReplyKind::ChipReport;
    r.address = HexValue(body, 7, 5);
    r.data = static_cast<uint8_t>(HexValue(body, 13, 2));
    return Located(r, deviceStart, deviceEnd);
}

StreamReply JudgeStreamErrorLine(std::string_view line, uint32_t deviceStart, uint32_t deviceEnd) {
    StreamReply r;
    std::string_view body;
    if (!LineBody(line, body) || body.size() < 8 || body[0] != 'R' || body.substr(2, 5) != " NG  ")
        return r;
    r.letter = body[1];
    if (r.letter != 'W' && r.letter != 'P' && r.letter != 'C')
        return r;
    const std::string_view rest = body.substr(7);
    // What follows the 'H' is the programmer's wording; a record refused for its check blames no
    // chip whatever it says.
    if (rest.substr(0, 1) == "H") {
        r.kind = StreamReplyKind::HexSum;
        return r;
    }
    if (IsRefusalText(rest)) {
        r.kind = StreamReplyKind::Refusal;
        return r;
    }
    // The chip's byte may be left out (a report of the address and the image's byte alone).
    const bool withDevice = body.size() == 18 && body[15] == ' ' && HexAt(body, 16, 2);
    if ((body.size() != 15 && !withDevice) || !HexAt(body, 7, 5) || body[12] != ' ' ||
        !HexAt(body, 13, 2))
        return r;
    r.kind = StreamReplyKind::ChipReport;
    r.address = HexValue(body, 7, 5);
    r.data = static_cast<uint8_t>(HexValue(body, 13, 2));
    r.device = withDevice ? static_cast<uint8_t>(HexValue(body, 16, 2)) : 0;
    return Located(r, deviceStart, deviceEnd);
}
