// The edit commands without a window: each dialog's field checks and the work on the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "buffer/edit_commands.h"
#include "buffer/image_buffer.h"
#include "tests/support/process_state.h"

// Checks the edit dialogs' field rules and then the search, complement, copy and move they lead
// to. The check functions take the typed text and return whether it is acceptable, filling an
// address or an EditRange. The work functions take plain addresses with both ends included and act
// on the image that ImageBuffer points to. EditWork supplies that image and puts a known pattern
// in its first 0x40 bytes, from which the expected results are worked out.
TEST(EditChecks, AddressTakesAnyTextThatIsNotEmptyInsideTheImage) {
    struct Case {
        const char *text;
        bool ok;
        uint32_t address;
    } cases[] = {
        {"xyz", true, 0}, // no digits reads as address 0
        {"7FFFFF", true, 0x7FFFFF}, {"123", true, 0x123},   {" 0x1f ", true, 0x1F}, {"", false, 0},
        {"800000", false, 0},       {"FFFFFFFF", false, 0}, // negative
        {"123456789", false, 0}, // the first digit is shifted out: 0x23456789
    };
    for (const Case &c : cases) {
        // The start value is one no row expects, so an accepted field must really store its
        // address; even text without digits has to store 0. After a refusal the value is not
        // looked at.
        uint32_t address = 0xDEAD;
        EXPECT_EQ(CheckAddressFields(c.text, address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

// Stricter than the single address field: text without a digit is refused, the start must lie
// below the end, and the value must be given and fit in a byte.
TEST(EditChecks, RangeDialogsWantDigitsAnInsideRangeAndStartBelowEnd) {
    struct Case {
        const char *start, *end, *value;
        bool ok;
    } cases[] = {
        {"10", "20", "41", true},        {"0", "7FFFFF", "FF", true},
        {"20", "20", "41", false},                                      // a single byte is no range
        {"21", "20", "41", false},                                      // reversed
        {"", "20", "41", false},                                        // no digits in the start
        {"xyz", "20", "41", false},      {"10", "800000", "41", false}, // beyond the image
        {"FFFFFFFF", "20", "41", false},                                // negative
        {"10", "20", "100", false},                                     // not a byte
        {"10", "20", "", false},         {"10", "20", "FFFFFFFF", false}, // negative as a value
    };
    for (const Case &c : cases) {
        // Search and fill must agree on each row, and each gets its own range so that neither
        // result can hide the other.
        EditRange search, fill;
        EXPECT_EQ(CheckSearchFields(c.start, c.end, c.value, search), c.ok)
            << c.start << " " << c.end << " " << c.value;
        EXPECT_EQ(CheckFillFields(c.start, c.end, c.value, fill), c.ok)
            << c.start << " " << c.end << " " << c.value;
    }
    EditRange r;
    // Blanks inside a field are dropped, so " 1 0" reads as 0x10.
    ASSERT_TRUE(CheckFillFields(" 1 0", "2 0", "a5", r));
    EXPECT_EQ(r.start, 0x10u);
    EXPECT_EQ(r.end, 0x20u);
    EXPECT_EQ(r.value, 0xA5);
}

// A single byte is refused here too. The text 80000000 is refused because it reads as a negative
// 32-bit number.
TEST(EditChecks, ReverseWantsTwoAddressesStartBelowEnd) {
    struct Case {
        const char *start, *end;
        bool ok;
    } cases[] = {{"0", "1", true},        {"7FFFFE", "7FFFFF", true}, {"5", "5", false},
                 {"6", "5", false},       {"", "5", false},           {"0", "800000", false},
                 {"80000000", "5", false}};
    for (const Case &c : cases) {
        EditRange r;
        EXPECT_EQ(CheckReverseFields(c.start, c.end, r), c.ok) << c.start << " " << c.end;
    }
}

// The last byte written is the destination plus the length minus one, and it may not pass
// 0x7FFFFF. From 0 to F are 16 bytes, so 7FFFF0 just fits and 7FFFF1 does not; 0x100 bytes at
// 7FFF01 would end on 0x800000.
TEST(EditChecks, MoveCopyRefusesADestinationRangePastTheImage) {
    struct Case {
        const char *start, *end, *destination;
        bool ok;
    } cases[] = {
        {"0", "F", "8", true},
        {"0", "F", "7FFFF0", true},  // ends exactly on the last
                                     // byte
        {"0", "F", "7FFFF1", false}, // one byte past it
        {"100", "1FF", "7FFF01", false},
        {"0", "7FFFFE", "1", true},
        {"0", "7FFFFF", "0", true},
        {"0", "7FFFFF", "1", false},
        {"F", "F", "20", false}, // a single byte is no range
        {"0", "F", "", false},
        {"0", "F", "800000", false},
        {"0", "F", "FFFFFFFF", false},
    };
    for (const Case &c : cases) {
        EditRange r;
        EXPECT_EQ(CheckMoveCopyFields(c.start, c.end, c.destination, r), c.ok)
            << c.start << " " << c.end << " " << c.destination;
    }
}

// The image starts erased and belongs to the fixture, so ImageBuffer stays valid for the whole
// test.
class EditWork : public testing::Test {
protected:
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, 0xFF);
    std::vector<uint8_t> pattern; // what the first 0x40 bytes held before the command
    void SetUp() override {
        ResetProcessState();
        ImageBuffer = image.data();
        // Gives the bytes 0x80 to 0xBF, all different and none of them FF, so a byte from the
        // wrong place and an erased byte both show up.
        std::iota(image.begin(), image.begin() + 0x40, uint8_t{0x80});
        pattern.assign(image.begin(), image.begin() + 0x40);
    }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(EditWork, SearchIncludesTheEndAndStartsAgainEachTime) {
    std::fill(image.begin(), image.begin() + 0x40, 0x00);
    image[0x20] = 0x41;
    uint32_t found = 0;
    ASSERT_TRUE(SearchImage(0x10, 0x20, 0x41, found));
    EXPECT_EQ(found, 0x20u);
    ASSERT_TRUE(SearchImage(0x10, 0x20, 0x41, found));
    EXPECT_EQ(found, 0x20u) << "the same fields find the same address";
    // Ending one byte earlier misses the value at 0x20, which shows that the end belongs to the
    // searched range.
    EXPECT_FALSE(SearchImage(0x10, 0x1F, 0x41, found));
    image[0x7FFFFF] = 0x42;
    ASSERT_TRUE(SearchImage(0x7FFFF0, 0x7FFFFF, 0x42, found));
    EXPECT_EQ(found, 0x7FFFFFu);
}

// Reversing means flipping the bits of each byte, not their order in the range: 0x12 becomes 0xED
// and FF becomes 00. A second pass therefore brings the old bytes back.
TEST_F(EditWork, ReverseComplementsTheRangeAndTwiceRestoresIt) {
    image[0x10] = 0x12;
    image[0x11] = 0xFF;
    std::vector<uint8_t> before(image.begin(), image.begin() + 0x40);
    ReverseImage(0x10, 0x20);
    EXPECT_EQ(image[0x10], 0xED);
    EXPECT_EQ(image[0x11], 0x00);
    // The bytes just outside both ends must stay as they were.
    EXPECT_EQ(image[0x0F], before[0x0F]);
    EXPECT_EQ(image[0x21], before[0x21]);
    ReverseImage(0x10, 0x20);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.begin()));
    ReverseImage(0x7FFFFE, 0x7FFFFF);
    EXPECT_EQ(image[0x7FFFFF], 0x00);
}

// Overlap is the hard part: a plain forward loop copying 0 to F onto 8 would read bytes it had
// already overwritten.
TEST_F(EditWork, CopyAndMoveComeOutRightWhateverTheOverlap) {
    struct Case {
        const char *what;
        uint32_t start, end, destination;
        bool move;
    } cases[] = {
        {"copy forward over itself", 0x00, 0x0F, 0x08, false},
        {"copy back over itself", 0x08, 0x17, 0x00, false},
        {"copy apart", 0x00, 0x0F, 0x20, false},
        {"move back without overlap", 0x10, 0x1F, 0x00, true},
        {"move forward over itself", 0x00, 0x0F, 0x08, true},
        {"move back over itself", 0x08, 0x17, 0x00, true},
        {"move onto itself", 0x08, 0x17, 0x08, true},
        {"copy onto itself", 0x08, 0x17, 0x08, false},
    };
    for (const Case &c : cases) {
        // Restores the pattern for each row. The first 0x40 bytes are enough, as no row's source
        // or destination goes beyond 0x2F.
        SetUp();
        CopyImageRange(c.start, c.end, c.destination, c.move);
        const uint32_t length = c.end - c.start + 1;
        for (uint32_t a = 0; a < 0x40; ++a) {
            uint8_t want = pattern[a];
            // The destination is tested before the source because a moved byte wins over the erase
            // where they overlap. Moving 0 to F onto 8 leaves FF at 0 to 7, 0x80 at address 8 and
            // 0x88 at 0x10. A move onto itself erases nothing.
            if (a >= c.destination && a < c.destination + length)
                want = pattern[c.start + (a - c.destination)];
            else if (c.move && a >= c.start && a <= c.end)
                want = 0xFF;
            EXPECT_EQ(image[a], want) << c.what << " at " << a;
        }
    }
}

TEST_F(EditWork, CopyReachesTheLastByteOfTheImage) {
    CopyImageRange(0x00, 0x0F, 0x7FFFF0, true);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(image[0x7FFFF0 + i], pattern[i]);
    // The source was moved, not copied, so it is erased although the destination lies at the far
    // end of the image.
    EXPECT_EQ(image[0x00], 0xFF);
}
