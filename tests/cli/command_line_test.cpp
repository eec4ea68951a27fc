// The quoting that carries a gang member's arguments through a Windows command line.
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace {
// Each argument against the text the Windows runtime reads back as that argument.
TEST(CommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrStrip) {
    const struct {
        const char *argument;
        const char *quoted;
    } cases[] = {
        {"--port=COM1", "--port=COM1"},
        {"", "\"\""},
        {"Z:\\gang dir\\chip.bin", "\"Z:\\gang dir\\chip.bin\""},
        // Backslashes are literal except before a quote...
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"a\\\\b", "a\\\\b"},
        // ...and before the closing quote.
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
        {"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(CommandLine, JoinsWithOneBlankAndKeepsEmptyArguments) {
    EXPECT_EQ(JoinCommandLine({"C:\\q v\\qvprog.exe", "read", "", "--", "x y"}),
              "\"C:\\q v\\qvprog.exe\" read \"\" -- \"x y\"");
    EXPECT_EQ(JoinCommandLine({}), "");
}
} // namespace
