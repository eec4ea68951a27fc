// Hexadecimal text conversions and the numbered messages.
#include <gtest/gtest.h>

#include "link/hex_text.h"
#include "link/reply_form.h"
#include "link/message_table.h"
#include "tests/support/recording_ui.h"

// HexToInt takes four bits per digit it meets and drops other characters without shifting, so "12
// 34" over 5 characters gives 0x1234 and "G1" gives 1. The count covers characters, not digits.
// Only the last eight digits fit in 32 bits: "123456789" loses its 1 and gives 0x23456789.
TEST(HexText, HexToIntSkipsNonDigitsAndReadsExactlyCountCharacters) {
    struct Case {
        const char *text;
        unsigned count;
        uint32_t value;
    } cases[] = {
        {"00", 2, 0},
        {"1F", 2, 0x1F},
        {"1f", 2, 0x1F},
        {"12 34", 5, 0x1234},
        {"ABCDEF01", 8, 0xABCDEF01},
        {"123456789", 9, 0x23456789},
        {"12", 0, 0},
        {"7FFFF\r\n", 7, 0x7FFFF},
        {"G1", 2, 1},
        {"1234", 2, 0x12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToInt(c.text, c.count), c.value) << c.text << " " << c.count;
    // NULs inside the count are looked at, not treated as the end.
    const char withNul[] = {'1', '\0', '2'};
    EXPECT_EQ(HexToInt(withNul, 3), 0x12u);
}

// Unlike HexToInt, a blank between digits keeps its place as a zero, so "1 2" gives 0x102, and a
// NUL ends the reading, so a count of 255 over "7ffff" is allowed. The literal holding a NUL is
// split in two because "\034" would be read as one octal escape.
TEST(HexText, HexToIntTrimShiftsForEveryCharacterAfterLeadingZeros) {
    struct Case {
        const char *text;
        unsigned count;
        uint32_t value;
    } cases[] = {
        {"1 2", 3, 0x102},
        {"0007ffff", 8, 0x7FFFF},
        {"000", 3, 0},
        {"0", 1, 0},
        {"a3", 2, 0xA3},
        {"12\0"
         "34",
         5, 0x12},
        {"00", 1, 0},
        {"7ffff", 255, 0x7FFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToIntTrim(c.text, c.count), c.value) << c.text << " " << c.count;
}

// The result is the low eight bits of the digits read, so "1A3" gives 0xA3. With a count of 2, a
// single digit such as "E" is still the low digit, 0x0E.
TEST(HexText, HexToByteKeepsTheLastTwoDigitsAndByteToHexWritesUpperCase) {
    EXPECT_EQ(HexToByte("1", 2), 0x01);
    EXPECT_EQ(HexToByte("E", 2), 0x0E);
    EXPECT_EQ(HexToByte("2f", 2), 0x2F);
    EXPECT_EQ(HexToByte("1A3", 3), 0xA3);
    EXPECT_STREQ(ByteToHex(0x0A), "0A");
    EXPECT_STREQ(ByteToHex(0xFF), "FF");
    // The pointer is kept across a second call on purpose: a caller that needs two texts at once
    // must copy the first.
    const char *shared = ByteToHex(0x12);
    ByteToHex(0x34);
    EXPECT_STREQ(shared, "34") << "one static buffer, overwritten by the next call";
}

// Every reader of a reply's status (attention, set-up, erase, blank check, transfers) goes through
// ReplyStatus, so what follows a colon or the line end can never pass for a status.
// A status counts only as exactly two hexadecimal digits of a whole reply line: a skipped
// character, a missing digit, a NUL or a line without its CR LF is a damaged line, never 0.
TEST(HexText, ReplyStatusIsTwoDigitsOfAWellFormedLine) {
    // A std::string with an explicit length carries a NUL inside the line; a plain literal would
    // be cut there.
    struct Case {
        std::string line;
        int status;
    };
    // The digits are hexadecimal, so "32" means 0x32, which is 50. Data after the colon counts
    // too: a control character there spoils a line whose status digits are good.
    const Case cases[] = {
        {"00\r\n", 0},
        {"01:1234\r\n", 1},
        {"32\r\n", 0x32},
        {"11:00600,07,00\r\n", 0x11},
        {"1f\r\n", 0x1F},
        // What a lenient reading took for a status.
        {"0:5\r\n", -1},
        {"5\r\n", -1},
        {"1G\r\n", -1},
        {"G1\r\n", -1},
        {"1*:00600,07,00\r\n", -1},
        {"100:\r\n", -1},
        {"100:", -1},
        {"00", -1},
        {"00\n", -1},
        {"00\r\r\n", -1},
        {std::string("00\0\r\n", 5), -1},
        {std::string("0\0:1234\r\n", 10), -1},
        {"00:12\x01"
         "4\r\n",
         -1},
        {":5\r\n", -1},
        {":00\r\n", -1},
        {"\r0\n", -1},
        {"\n", -1},
        {"", -1},
        {"OK\r\n", -1},
    };
    // Both functions must give the same answer for each line, though one gets the whole string and
    // the other only a C string.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(c.status, WellFormedStatus(c.line));
        // Read up to its first NUL, a line with a NUL inside has lost its CR LF.
        EXPECT_EQ(c.status, ReplyStatus(c.line.c_str()));
    }
}

TEST(ReplyForm, FieldsAndTheCheckSumReply) {
    std::vector<std::string> fields;
    ASSERT_TRUE(ReplyFields("10:00100,FF\r\n", fields));
    EXPECT_EQ((std::vector<std::string>{"00100", "FF"}), fields);
    // The vector still holds two fields from the call before, so this also checks that a reply
    // without fields empties it.
    ASSERT_TRUE(ReplyFields("00\r\n", fields));
    EXPECT_TRUE(fields.empty());
    EXPECT_FALSE(ReplyFields("0:1\r\n", fields));
    EXPECT_TRUE(IsHexField("0a1F", 4, 4));
    EXPECT_FALSE(IsHexField("0a1", 4, 4));
    EXPECT_FALSE(IsHexField("0a1 ", 4, 4));

    struct Case {
        std::string line;
        bool ok;
        uint16_t sum;
    };
    // A sum is accepted with status 00 or 01 and exactly one field of four hexadecimal digits.
    // Status 02 fails even with a good field, and a second field fails even after a good first
    // one.
    const Case cases[] = {
        {"00:D419\r\n", true, 0xD419},
        {"01:00ff\r\n", true, 0x00FF},
        {"00:D41\r\n", false, 0},
        {"00:D4190\r\n", false, 0},
        {"00:D4 9\r\n", false, 0},
        {"00::1.5\r\n", false, 0},
        {"00:D419,0\r\n", false, 0},
        {"00:D419\n", false, 0},
        {"00:D419\r\nX", false, 0},
        {std::string("00:D4\0"
                     "9\r\n",
                     9),
         false, 0},
        {"02:D419\r\n", false, 0},
        {"11:00600,07,00\r\n", false, 0},
        {"0*:D419\r\n", false, 0},
        {"00\r\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        uint16_t sum = 0;
        EXPECT_EQ(c.ok, SumReplyOk(c.line, sum));
        // The sum is compared only on success; its value after a refusal is left open here.
        if (c.ok) {
            EXPECT_EQ(c.sum, sum);
        }
    }
}

// Zero must still give one digit, not an empty text.
TEST(HexText, LowerHexHasNoLeadingZeros) {
    EXPECT_EQ(LowerHex(0), "0");
    EXPECT_EQ(LowerHex(0x2F), "2f");
    EXPECT_EQ(LowerHex(0x7FFFF), "7ffff");
    EXPECT_EQ(LowerHex(0xFFFFFFFFu), "ffffffff");
}

// Texts are compared whole, with their blanks and line ends, so a changed message must be changed
// here as well.
TEST(MessageTable, TextsAreExactAndUnknownCodesAreEmpty) {
    EXPECT_EQ(MessageText(0), "Not Communication. ");
    EXPECT_EQ(MessageText(20), " Use Device Isn't Set Up\n");
    EXPECT_EQ(MessageText(23), "Your Quorvel Can't Use This Device Now.\nChoose a device again.");
    EXPECT_EQ(MessageText(24),
              "A connected comm port is different from quorvel.\nOr, a power supply or a cable is "
              "unusual.\nSet up a comm port again after you confirm a normality movement.\n");
    EXPECT_EQ(MessageText(901), "You Mistake Your Selected Adrress.\n");
    EXPECT_EQ(MessageText(903),
              "Practice is stopped.\n Because Communication can't be confirmed.\n");
    for (int code :
         {0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 32, 33, 34, 48, 51, 52, 53, 256, 901, 902, 903})
        EXPECT_FALSE(MessageText(code).empty()) << code;
    // These codes lie in the gaps and just past the ends of the runs, such as 900 and 904 around
    // 901 to 903.
    for (int code : {-1, 1, 25, 900, 904})
        EXPECT_TRUE(MessageText(code).empty()) << code;
}

TEST(MessageTable, ShowMessageIsAWarningWithOkOwnedByTheCaller) {
    RecordingUi recorder;
    SetUi(&recorder);
    // Only the address of this variable matters; it stands in for a window and must reach the box
    // unchanged.
    int owner = 0;
    ShowMessage(&owner, 21);
    ShowMessage(&owner, 12345);
    // The recorder is a local object, so it is detached before the first ASSERT, which would leave
    // the test on failure with the pointer still set.
    SetUi(nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 1u) << "a code outside the table shows nothing";
    EXPECT_EQ(recorder.Boxes()[0].window, &owner);
    EXPECT_EQ(recorder.Boxes()[0].text, "Erase EPROM By The Ultraviolet Rays.\n");
    EXPECT_EQ(recorder.Boxes()[0].caption, "Quorvel for Win32");
    EXPECT_EQ(recorder.Boxes()[0].style, unsigned(MbOk | MbIconWarning));
}
