// The Quorvel-11's answers inside a stream, judged by their whole form: only a report of a
// location inside the range sent blames the chip.
#include <gtest/gtest.h>

#include <string>

#include "operations/quorvel11/stream_replies.h"

namespace {
struct Case {
    const char *line;
    StreamReplyKind kind;
    uint32_t address;
};

// The range every case was sent with: 100 to 1FFF.
constexpr uint32_t First = 0x100, Last = 0x1FFF;

TEST(StreamReplies, ProgramBlankAnswerByItsWholeForm) {
    const Case cases[] = {
        {"RP OK\r\n", StreamReplyKind::Blank, 0},
        {"RP NG  00123 5A\r\n", StreamReplyKind::ChipReport, 0x123},
        {"RP NG  01FFF 00\r\n", StreamReplyKind::ChipReport, 0x1FFF},
        // The command arrived with another range: a location outside the one sent.
        {"RP NG  ADD0E 00\r\n", StreamReplyKind::Garbled, 0},
        {"RP NG  000FF 00\r\n", StreamReplyKind::Garbled, 0},
        // The programmer's words: the command it got was not the one sent.
        {"RP NG  address over\r\n", StreamReplyKind::Refusal, 0},
        {"RP NG  command error\r\n", StreamReplyKind::Refusal, 0},
        // Damaged: a digit lost or foreign, a byte of the success changed, no line end, a NUL.
        {"RP NG  0123 5A\r\n", StreamReplyKind::Garbled, 0},
        {"RP NG  0012G 5A\r\n", StreamReplyKind::Garbled, 0},
        {"RP OJ\r\n", StreamReplyKind::Garbled, 0},
        {"RP OK", StreamReplyKind::Garbled, 0},
        {"RP NK\r\n", StreamReplyKind::Garbled, 0},
        {"RW OK\r\n", StreamReplyKind::Garbled, 0},
    };
    for (const Case &c : cases) {
        const StreamReply r = JudgeProgramBlankReply(c.line, First, Last);
        EXPECT_EQ(c.kind, r.kind) << c.line;
        if (c.kind == StreamReplyKind::ChipReport) {
            EXPECT_EQ(c.address, r.address) << c.line;
        }
    }
    const std::string withNul("RP OK\0\r\n", 8);
    EXPECT_EQ(StreamReplyKind::Garbled, JudgeProgramBlankReply(withNul, First, Last).kind);
}

TEST(StreamReplies, ErrorLineByItsWholeForm) {
    const Case cases[] = {
        {"RW NG  00123 5A A5\r\n", StreamReplyKind::ChipReport, 0x123},
        {"RC NG  00123 5A A5\r\n", StreamReplyKind::ChipReport, 0x123},
        {"RP NG  01000 5A\r\n", StreamReplyKind::ChipReport, 0x1000},
        {"RW NG  00123 5A A5", StreamReplyKind::ChipReport, 0x123},
        {"RW NG  HEX SUM ERROR\r\n", StreamReplyKind::HexSum, 0},
        {"RW NG  address over\r\n", StreamReplyKind::Refusal, 0},
        {"RW NG  ADD0E 00 0E\r\n", StreamReplyKind::Garbled, 0},
        {"RW NG  0012 5A A5\r\n", StreamReplyKind::Garbled, 0},
        {"RW NG  00123 5A A\r\n", StreamReplyKind::Garbled, 0},
        {"RW NG 00123 5A A5\r\n", StreamReplyKind::Garbled, 0},
        {"RX NG  00123 5A A5\r\n", StreamReplyKind::Garbled, 0},
        {"RW N\x01  00123 5A A5\r\n", StreamReplyKind::Garbled, 0},
        {"", StreamReplyKind::Garbled, 0},
    };
    for (const Case &c : cases) {
        const StreamReply r = JudgeStreamErrorLine(c.line, First, Last);
        EXPECT_EQ(c.kind, r.kind) << c.line;
        if (c.kind == StreamReplyKind::ChipReport) {
            EXPECT_EQ(c.address, r.address) << c.line;
        }
    }
    const StreamReply r = JudgeStreamErrorLine("RC NG  00200 12 34\r\n", First, Last);
    EXPECT_EQ('C', r.letter);
    EXPECT_EQ(0x12, r.data);
    EXPECT_EQ(0x34, r.device);
}
} // namespace
