// Judging a reply line by its form.
#include "link/reply_form.h"

#include "link/hex_text.h"

// Judges a received line in layers: the line end and control bytes first, then the two-digit
// status, then the comma-separated fields, and last the check-sum form. Each layer calls the one
// below and refuses what that refused, which is what lets it index into the line. No state is kept
// between calls.
bool IsReplyLine(std::string_view line) {
    if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n")
        return false;
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

int WellFormedStatus(std::string_view line) {
    if (!IsReplyLine(line) || line.size() < 4)
        return -1;
    const int high = HexDigitValue(line[0]);
    const int low = HexDigitValue(line[1]);
    // No CR can stand before the line's end here, so a CR at index 2 means the line is exactly
    // four bytes long.
    if (high < 0 || low < 0 || (line[2] != ':' && line[2] != '\r'))
        return -1;
    // "1A" gives 1 * 16 + 10 = 26.
    return high * 16 + low;
}

bool ReplyFields(std::string_view line, std::vector<std::string> &fields) {
    fields.clear();
    if (WellFormedStatus(line) < 0)
        return false;
    if (line[2] != ':')
        return true;
    // Drops three bytes in front and CR LF behind: "00:12,34" CR LF is 10 bytes and leaves the 5
    // of "12,34". A colon at index 2 means at least 5 bytes, so the subtraction cannot wrap.
    std::string_view rest = line.substr(3, line.size() - 5);
    for (;;) {
        const std::size_t comma = rest.find(',');
        // Empty fields are kept: "00:" CR LF gives one empty field, and "a,,b" gives three.
        fields.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            return true;
        rest.remove_prefix(comma + 1);
    }
}

bool IsHexField(std::string_view field, std::size_t minDigits, std::size_t maxDigits) {
    if (field.size() < minDigits || field.size() > maxDigits)
        return false;
    for (char c : field)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

bool SumReplyOk(std::string_view line, uint16_t &sum) {
    const int status = WellFormedStatus(line);
    std::vector<std::string> fields;
    // Nine bytes are two status digits, a colon, four sum digits and CR LF.
    if ((status != 0 && status != 1) || !ReplyFields(line, fields) || fields.size() != 1 ||
        line.size() != 9 || !IsHexField(fields[0], 4, 4))
        return false;
    sum = static_cast<uint16_t>(HexToInt(fields[0].c_str(), 4));
    return true;
}
