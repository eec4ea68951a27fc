// The hex view's rules without a window: keys at the edges, typing, clicks and the line text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "buffer/image_buffer.h"
#include "buffer/view_model.h"
#include "tests/support/process_state.h"

namespace {
// Runs the hex view's caret and text functions on plain ViewState values and compares the state,
// the Redraw result and the bytes they leave. A state is written as first address, row, column and
// nibble, and the byte under the caret lies at ViewTop + row * 16 + column. Key and wheel cases
// are tables, each row starting from a state of its own, so their order is free. Typing tests
// carry one state and one image through several calls, because the nibble left by one digit
// decides which half the next one writes.
const char *RedrawName(Redraw r) {
    switch (r) {
    case Redraw::None:
        return "none";
    case Redraw::Page:
        return "page";
    case Redraw::ScrollLine:
        return "scroll";
    }
    // Reached for a value without a case above. Two such values would both read "?" and compare
    // equal in the key table, so a new Redraw value needs its own name here.
    return "?";
}

// One row of the key table. Rows are filled by position, so the order of these members must match
// the braces. The whole state after the key is given, so a field the key should leave alone is
// checked too.
struct KeyCase {
    const char *what;
    ViewState before;
    ViewKey key;
    ViewState after;
    Redraw redraw;
};

// Uses EXPECT rather than ASSERT, so one bad row reports each field that differs and the table
// goes on to its next row. The text in what is the one thing that tells the rows apart in the
// output.
void ExpectState(const ViewState &v, const ViewState &want, const char *what) {
    EXPECT_EQ(v.ViewTop, want.ViewTop) << what;
    EXPECT_EQ(v.CaretRow, want.CaretRow) << what;
    EXPECT_EQ(v.CaretColumn, want.CaretColumn) << what;
    EXPECT_EQ(v.CaretNibble, want.CaretNibble) << what;
}
} // namespace

// A page is 16 rows of 16 bytes, 0x100 in all, so the last first line is 0x7FFF00: 0x7FFF00 + 15 *
// 16 + 15 = 0x7FFFFF, the image's last byte. The odd page at 0x7FFEF5 ends at 0x7FFFF4, and a line
// further would put its top at 0x7FFF05, past that limit.
TEST(ViewKeys, MoveTheCaretAndTheViewWithinTheirEdges) {
    using K = ViewKey;
    const KeyCase cases[] = {
        // Inside a line and between lines.
        {"right inside a line", {0x100, 3, 4, 0}, K::Right, {0x100, 3, 5, 0}, Redraw::None},
        {"right wraps to the next row",
         {0x100, 3, 15, 0},
         K::Right,
         {0x100, 4, 0, 0},
         Redraw::None},
        {"left inside a line", {0x100, 3, 4, 0}, K::Left, {0x100, 3, 3, 0}, Redraw::None},
        {"left wraps to the row above", {0x100, 3, 0, 0}, K::Left, {0x100, 2, 15, 0}, Redraw::None},
        {"up inside the page", {0x100, 3, 4, 0}, K::Up, {0x100, 2, 4, 0}, Redraw::None},
        {"down inside the page", {0x100, 3, 4, 0}, K::Down, {0x100, 4, 4, 0}, Redraw::None},
        // The first byte of the image.
        {"up at the top does nothing", {0, 0, 5, 0}, K::Up, {0, 0, 5, 0}, Redraw::None},
        {"left on the first byte does nothing", {0, 0, 0, 0}, K::Left, {0, 0, 0, 0}, Redraw::None},
        {"up on row 0 scrolls a line back",
         {0x110, 0, 5, 0},
         K::Up,
         {0x100, 0, 5, 0},
         Redraw::Page},
        {"left on the first byte of the page scrolls back onto the last byte of the line above",
         {0x110, 0, 0, 0},
         K::Left,
         {0x100, 0, 15, 0},
         Redraw::Page},
        // The last byte of the image.
        {"right on the last byte does nothing",
         {0x7FFF00, 15, 15, 0},
         K::Right,
         {0x7FFF00, 15, 15, 0},
         Redraw::None},
        {"down on the last row of the image does nothing",
         {0x7FFF00, 15, 15, 0},
         K::Down,
         {0x7FFF00, 15, 15, 0},
         Redraw::None},
        {"page down at the end stays",
         {0x7FFF00, 15, 15, 0},
         K::PageDown,
         {0x7FFF00, 15, 15, 0},
         Redraw::Page},
        {"right at the end of the page scrolls in the next line",
         {0x100, 15, 15, 0},
         K::Right,
         {0x110, 15, 0, 0},
         Redraw::ScrollLine},
        {"down on row 15 scrolls one line",
         {0x100, 15, 7, 0},
         K::Down,
         {0x110, 15, 7, 0},
         Redraw::ScrollLine},
        {"down scrolls up to the last first line",
         {0x7FFEF0, 15, 7, 0},
         K::Down,
         {0x7FFF00, 15, 7, 0},
         Redraw::ScrollLine},
        // A first line that does not start on a multiple of 16: no line can come in, so the caret
        // stays rather than jump back along its own line.
        {"right at the end of an odd last page stays",
         {0x7FFEF5, 15, 15, 0},
         K::Right,
         {0x7FFEF5, 15, 15, 0},
         Redraw::None},
        {"left at the start of an odd first page stays",
         {0x5, 0, 0, 0},
         K::Left,
         {0x5, 0, 0, 0},
         Redraw::None},
        // Pages.
        {"page up from 0x80 goes to 0", {0x80, 2, 3, 0}, K::PageUp, {0, 2, 3, 0}, Redraw::Page},
        {"page up from 0x100 goes to 0", {0x100, 2, 3, 0}, K::PageUp, {0, 2, 3, 0}, Redraw::Page},
        {"page up by 256", {0x1234, 2, 3, 0}, K::PageUp, {0x1134, 2, 3, 0}, Redraw::Page},
        {"page up at 0 stays", {0, 2, 3, 0}, K::PageUp, {0, 2, 3, 0}, Redraw::Page},
        {"page down by 256", {0x1234, 2, 3, 0}, K::PageDown, {0x1334, 2, 3, 0}, Redraw::Page},
        {"page down from 0x7FFE80 stops at 0x7FFF00",
         {0x7FFE80, 2, 3, 0},
         K::PageDown,
         {0x7FFF00, 2, 3, 0},
         Redraw::Page},
        // Every key starts the next digit on the high half again.
        {"a key resets the nibble", {0x100, 3, 4, 1}, K::Up, {0x100, 2, 4, 0}, Redraw::None},
        {"a key that moves nothing resets it too",
         {0, 0, 0, 1},
         K::Left,
         {0, 0, 0, 0},
         Redraw::None},
    };
    for (const KeyCase &c : cases) {
        // MoveByKey changes the state in place, so it gets a copy and the table row stays as
        // written.
        ViewState v = c.before;
        Redraw r = MoveByKey(v, c.key);
        ExpectState(v, c.after, c.what);
        // Comparing the names as text makes a failure print "page" or "scroll" instead of a bare
        // enum value.
        EXPECT_STREQ(RedrawName(r), RedrawName(c.redraw)) << c.what;
    }
}

// The caret starts on 0x100 + 0xFF = 0x1FF. The view moves to 0x110 and the caret to row 15,
// column 0, which is 0x110 + 0xF0 = 0x200, so no byte is skipped or visited twice.
TEST(ViewKeys, RightFromTheEndOfThePageLandsOnTheNextLinesFirstByte) {
    ViewState v{0x100, 15, 15, 0};
    MoveByKey(v, ViewKey::Right);
    EXPECT_EQ(CaretAddress(v), 0x200u);
}

// The clamp limits the first line but does not round it: 0x123 is no multiple of 16 and is kept.
TEST(ViewKeys, DrawPageKeepsTheFirstLineWithinTheImage) {
    ViewState v{0x7FFFFF, 4, 5, 0};
    ClampViewTop(v);
    EXPECT_EQ(v.ViewTop, 0x7FFF00u);
    v.ViewTop = 0x123;
    ClampViewTop(v);
    EXPECT_EQ(v.ViewTop, 0x123u);
}

// A line is 0x10 bytes, so three lines from 0x100 give 0x130, and three back from 0x10 stop at 0.
// The rows with 1 << 30 lines stand for 2^34 bytes, more than 32 bits hold; a product cut to 32
// bits would be 0 and the view would not move. Redraw::None is expected where the top stays the
// same.
TEST(ViewWheel, ScrollsByLinesWithinTheImageAndLeavesTheCaretOnItsCell) {
    struct Case {
        uint32_t top;
        int lines;
        uint32_t newTop;
        Redraw redraw;
    } cases[] = {
        {0x100, 3, 0x130, Redraw::Page},       {0x130, -3, 0x100, Redraw::Page},
        {0x10, -3, 0, Redraw::Page},           {0, -3, 0, Redraw::None},
        {0x7FFEF0, 3, 0x7FFF00, Redraw::Page}, {0x7FFF00, 3, 0x7FFF00, Redraw::None},
        {0, 1 << 30, 0x7FFF00, Redraw::Page},  {0x7FFF00, -(1 << 30), 0, Redraw::Page},
    };
    for (const Case &c : cases) {
        // The nibble starts at 1 so that its reset shows, even in the rows where the view cannot
        // move.
        ViewState v{c.top, 7, 9, 1};
        EXPECT_EQ(ScrollByLines(v, c.lines), c.redraw) << c.top << " " << c.lines;
        EXPECT_EQ(v.ViewTop, c.newTop) << c.top << " " << c.lines;
        EXPECT_EQ(v.CaretRow, 7);
        EXPECT_EQ(v.CaretColumn, 9);
        EXPECT_EQ(v.CaretNibble, 0) << "as after any key, the next digit starts a byte";
    }
}

// Gives each typing test a fresh image of FF bytes, so a half byte that was not typed reads as F.
class ViewTyping : public testing::Test {
protected:
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, 0xFF);
    void SetUp() override {
        ResetProcessState();
        // The global pointer refers to the fixture's own vector and does not own it.
        ImageBuffer = image.data();
    }
    // TearDown runs before the fixture's members are destroyed, so the image still exists during
    // the reset.
    void TearDown() override { ResetProcessState(); }
};

// The caret is on 0x100 + 2 * 16 + 3 = 0x123. Typing 'a' over FF gives AF and moves just the
// nibble; '5' then fills the low half, giving A5, and moves the caret to 0x124 with the nibble
// back at 0.
TEST_F(ViewTyping, TwoDigitsMakeTheByteAndMoveTheCaretOn) {
    ViewState v{0x100, 2, 3, 0};
    // Cleared first, so the 1 expected below must come from the typed digit.
    ImageChanged = 0;
    TypedDigit first = TypeHexDigit(v, image.data(), 'a');
    EXPECT_TRUE(first.edited);
    EXPECT_EQ(first.address, 0x123u);
    EXPECT_EQ(first.nibble, 0);
    EXPECT_EQ(image[0x123], 0xAF) << "a single 'a' replaces the high half";
    EXPECT_EQ(ImageChanged, 1);
    EXPECT_EQ(CaretAddress(v), 0x123u) << "the caret stays after the first digit";
    EXPECT_EQ(v.CaretNibble, 1);

    TypedDigit second = TypeHexDigit(v, image.data(), '5');
    EXPECT_EQ(second.address, 0x123u);
    EXPECT_EQ(second.nibble, 1);
    EXPECT_EQ(image[0x123], 0xA5);
    EXPECT_EQ(CaretAddress(v), 0x124u);
    EXPECT_EQ(v.CaretNibble, 0);
    // Each byte takes three characters, two digits and a blank, so column 3 of the line at 0x120
    // starts 9 characters into the hex part.
    EXPECT_EQ(ByteLineText(image.data(), 0x120).substr(HexColumn + 9, 2), "A5");
}

TEST_F(ViewTyping, OtherCharactersChangeNothing) {
    ViewState v{0, 0, 0, 0};
    // 'g' and 'G' are the first letters past the hex digits in either case. The caret must stay on
    // byte 0 throughout, which lets one check after the loop cover the whole list.
    for (char c : {'g', 'G', ' ', 'x', '\r', '\x1b', '-'}) {
        TypedDigit typed = TypeHexDigit(v, image.data(), c);
        EXPECT_FALSE(typed.edited) << int(c);
    }
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(v.CaretNibble, 0);
}

// The second digit moves the caret as the Right key does: from 0x1FF the view scrolls a line and
// the caret lands on 0x200. On the image's last byte there is nowhere to go, but the nibble still
// returns to 0, so further digits would overwrite that same byte from its high half.
TEST_F(ViewTyping, TheLastDigitOfThePageScrollsAndOfTheImageStays) {
    ViewState v{0x100, 15, 15, 0};
    TypeHexDigit(v, image.data(), '1');
    TypedDigit typed = TypeHexDigit(v, image.data(), '2');
    EXPECT_EQ(image[0x1FF], 0x12);
    EXPECT_EQ(typed.after, Redraw::ScrollLine);
    EXPECT_EQ(CaretAddress(v), 0x200u);

    ViewState end{0x7FFF00, 15, 15, 0};
    TypeHexDigit(end, image.data(), 'C');
    typed = TypeHexDigit(end, image.data(), 'd');
    EXPECT_EQ(image[0x7FFFFF], 0xCD);
    EXPECT_EQ(typed.after, Redraw::None);
    EXPECT_EQ(CaretAddress(end), 0x7FFFFFu);
    EXPECT_EQ(end.CaretNibble, 0);
}

// The label takes 10 characters, each byte 3, and the header one line. With 10 by 16 pixel
// characters, x = 570 gives (570 - 100) / 30 = 15 and y = 80 gives (80 - 16) / 16 = 4, hence row
// 4, column 15.
TEST(ViewClicks, PickTheCellUnderTheBytesOnly) {
    const int cw = 10, ch = 16;
    struct Case {
        int x, y;
        bool hit;
        int row, column;
    } cases[] = {
        {10 * cw, ch, true, 0, 0},           // the first pixel of the first byte
        {10 * cw - 1, ch, false, 0, 0},      // the label's blank left of it
        {12 * cw + 5, ch, true, 0, 0},       // the gap after byte 0 belongs to it
        {13 * cw, ch, true, 0, 1},           // byte 1
        {57 * cw, 5 * ch, true, 4, 15},      // the last pixel column that counts
        {57 * cw + 1, 5 * ch, false, 0, 0},  // beyond it
        {60 * cw, 5 * ch, false, 0, 0},      // the ASCII column
        {20 * cw, ch - 1, false, 0, 0},      // the column header
        {20 * cw, 17 * ch - 1, true, 15, 3}, // the last pixel line of row 15
        {20 * cw, 17 * ch, false, 0, 0},     // the first pixel line below it
    };
    for (const Case &c : cases) {
        // No cell has the index -1, so a hit that left either value unset would fail the
        // comparison.
        int row = -1, column = -1;
        bool hit = CellAtPoint(c.x, c.y, cw, ch, row, column);
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
        // The row and column in the table mean something for hits alone; for misses the zeros are
        // filler.
        if (hit && c.hit) {
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
            EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        }
    }
}

// The '3' leaves the nibble at 1 and PlaceCaret does not reset it, unlike the movement keys. So
// '4' goes into the low half of 0x27, giving F4, and completes that byte, while byte 0 keeps its
// half-typed 3F.
TEST(ViewClicks, KeepTheNibbleSoTheNextDigitGoesToTheClickedBytesLowHalf) {
    std::vector<uint8_t> image(ImageSize, 0xFF);
    ViewState v{0, 0, 0, 0};
    TypeHexDigit(v, image.data(), '3');
    PlaceCaret(v, 2, 7);
    TypeHexDigit(v, image.data(), '4');
    EXPECT_EQ(image[0], 0x3F);
    EXPECT_EQ(image[0x27], 0xF4);
    EXPECT_EQ(CaretAddress(v), 0x28u);
}

TEST(ViewText, LinesHoldLabelDigitsAndCharacters) {
    std::vector<uint8_t> image(ImageSize, 0xFF);
    // Picked around the edges of the character column: 1F and 20, then 7E, 7F and 80. The last
    // byte, 2E, is a real dot and looks the same as the dot shown for unprintable bytes.
    const uint8_t bytes[16] = {0x00, 0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xFF,
                               0x5C, 0x30, 0x9A, 0xA5, 0x61, 0x7A, 0x0A, 0x2E};
    // This is the image's last line, so reading 16 bytes from it ends exactly at the image's end.
    std::memcpy(&image[0x7FFFF0], bytes, 16);
    std::string line = ByteLineText(image.data(), 0x7FFFF0);
    EXPECT_EQ(line.size(), static_cast<size_t>(LineLength));
    EXPECT_EQ(line, " 007FFFF0 00 1F 20 41 7E 7F 80 FF 5C 30 9A A5 61 7A 0A 2E "
                    ".. A~\x7F..\\0..az..");
    // The header is padded with blanks over the label and the character column, so its digits
    // stand above the byte columns.
    EXPECT_EQ(HeaderLineText(), "          00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
                                "                ");
    EXPECT_EQ(AddressLabel(0x123), "00000123");
}

// The upper bound is inclusive: 7F is passed through as itself although it is a control character,
// and dots begin again at 80.
TEST(ViewText, AsciiColumnShowsPrintableBytesUpTo0x7F) {
    struct Case {
        uint8_t byte;
        char shown;
    } cases[] = {{0x7F, '\x7F'}, {0x80, '.'}, {0x1F, '.'}, {0x20, ' '}, {0x41, 'A'}, {0xFF, '.'}};
    for (const Case &c : cases)
        EXPECT_EQ(AsciiCell(c.byte), c.shown) << int(c.byte);
}

// The first line is the address rounded down to a multiple of 16, and the remainder becomes the
// column: 0x1235 gives 0x1230 and 5. Near the end the row takes up the difference: 0x7FFFF5 is
// 0xF5 past 0x7FFF00, so the caret goes to row 15, column 5.
TEST(ViewText, ShowAddressAtTopPutsTheByteUnderTheCaretOnTheFirstLine) {
    ViewState v{0x500, 9, 9, 1};
    ShowAddressAtTop(v, 0x20);
    EXPECT_EQ(v.ViewTop, 0x20u);
    EXPECT_EQ(v.CaretRow, 0);
    EXPECT_EQ(v.CaretColumn, 0);
    ShowAddressAtTop(v, 0x1235);
    EXPECT_EQ(v.ViewTop, 0x1230u);
    EXPECT_EQ(v.CaretColumn, 5);
    // Inside the last page the first line stops at 0x7FFF00 and the caret still marks the byte.
    for (uint32_t address : {0x7FFF00u, 0x7FFF0Fu, 0x7FFFF5u, 0x7FFFFFu}) {
        ShowAddressAtTop(v, address);
        EXPECT_EQ(v.ViewTop, 0x7FFF00u) << std::hex << address;
        EXPECT_EQ(CaretAddress(v), address) << std::hex << address;
    }
}
