// The Quorvel-11's answers inside a write, program or compare stream, judged by every byte: the
// program's at-once blank answer ("RP OK", "RP NG  AAAAA DD") and the error lines that begin with
// 'R'. Only a report in exactly its form, naming an address inside the range that was sent, is a
// report of the chip; the programmer's refusal of a command that the host sent well formed, and
// any line in no known form, were made by the line and blame no chip. Pure.
#pragma once
#include <cstdint>
#include <string_view>

enum class StreamReplyKind {
    Blank,      // "RP OK": the program's blank check passed
    ChipReport, // a location of the chip, inside the range: address and data below
    HexSum,     // the programmer found a record's check wrong ("HEX SUM ERROR")
    Refusal,    // the programmer did not take the command as it arrived ("address over", ...)
    Garbled,    // in no form of an answer
};

struct StreamReply {
    StreamReplyKind kind = StreamReplyKind::Garbled;
    char letter = 0; // the second character: W, P or C
    uint32_t address = 0;
    uint8_t data = 0;   // the image's byte as the programmer has it
    uint8_t device = 0; // the chip's byte (error lines only)
};

// The reply to "RP" before its records: "RP OK" CR LF, or "RP NG  " with five hexadecimal digits,
// a blank and two digits, CR LF.
StreamReply JudgeProgramBlankReply(std::string_view reply, uint32_t deviceStart,
                                   uint32_t deviceEnd);
// An error line, 'R' included: "R" letter " NG  " then five digits, two, and two more or none
// (blanks between),
// "H" (its "HEX SUM ERROR"), or the programmer's words in lower case; CR LF at the end or not (a
// line read to its end may come without it).
StreamReply JudgeStreamErrorLine(std::string_view line, uint32_t deviceStart, uint32_t deviceEnd);
