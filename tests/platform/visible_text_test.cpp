// Outside text for a terminal: its control characters as escapes, everything else as it was.
#include <gtest/gtest.h>

#include "platform/visible_text.h"

namespace {
TEST(VisibleText, ControlCharactersBecomeEscapes) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain name.hex", "plain name.hex"},
        {"C:\\jobs\\boot.qvjob", "C:\\jobs\\boot.qvjob"},
        {"\x1b[2J", "\\x1b[2J"},
        {"a\tb\rc\nd", "a\\x09b\\x0dc\\x0ad"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        // U+009B, the one-byte CSI, in UTF-8; U+00A0 beside it is no control.
        {"\xC2\x9B"
         "31m\xC2\xA0",
         "\\u009b31m\xC2\xA0"},
        // "デ" in UTF-8; and code page 932 katakana (B1, C2) before a lead byte (83), which is
        // no UTF-8: text, the C2 83 in it no C1 control.
        {"\xE3\x83\x87", "\xE3\x83\x87"},
        {"\xB1\xC2\x83\x66", "\xB1\xC2\x83\x66"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
}

TEST(VisibleText, LinesKeepTheirLineFeeds) {
    EXPECT_EQ(VisibleLines("one\x1b\ntwo\r\n"), "one\\x1b\ntwo\\x0d\n");
}
} // namespace
