// The pre-write and read-back comparisons and their texts.
#include <gtest/gtest.h>

#include <vector>

#include "operations/checks/chip_differences.h"

namespace {
// Both vectors must have the same length, since the test passes only the size of wanted for the
// two of them.
struct Case {
    const char *name;
    std::vector<uint8_t> wanted, chip;
    uint32_t unwritable, different;
    std::vector<uint32_t> firstUnwritable; // addresses listed with a limit of 2
};

// A byte is unwritable when wanted has a 1 where the chip has a 0. In the mixed row FF over 7F, 80
// over 00 and 01 over FE qualify, 00 over FF only clears bits and 7F is equal: 3 unwritable, 4
// different.
const Case Cases[] = {
    {"erased chip takes anything", {0x00, 0x5A, 0xFF}, {0xFF, 0xFF, 0xFF}, 0, 2, {}},
    {"equal bytes", {0x12, 0x00}, {0x12, 0x00}, 0, 0, {}},
    {"only clearing bits", {0x00, 0x10, 0xF0}, {0x01, 0x30, 0xFF}, 0, 3, {}},
    {"one bit up", {0x01}, {0x00}, 1, 1, {0x100}},
    {"mixed, listing capped",
     {0xFF, 0x00, 0x80, 0x7F, 0x01},
     {0x7F, 0xFF, 0x00, 0x7F, 0xFE},
     3,
     4,
     {0x100, 0x102}},
    {"empty range", {}, {}, 0, 0, {}},
};
} // namespace

TEST(ChipDifferences, UnwritableAndDifferentBytes) {
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.name);
        // The limit of 2 caps the listed bytes but not the count, so the mixed row counts 3 and
        // lists 2.
        const DifferenceReport up =
            FindUnwritableBytes(c.wanted.data(), c.chip.data(), c.wanted.size(), 0x100, 2);
        EXPECT_EQ(c.unwritable, up.count);
        std::vector<uint32_t> listed;
        for (const ByteDifference &d : up.first) {
            listed.push_back(d.address);
            // Addresses start at the base 0x100, so subtracting it gives the index into the row's
            // bytes.
            EXPECT_EQ(c.chip[d.address - 0x100], d.chip);
            EXPECT_EQ(c.wanted[d.address - 0x100], d.wanted);
        }
        EXPECT_EQ(c.firstUnwritable, listed);
        // A limit of 100 exceeds every row's length, so the list must be as long as the count.
        const DifferenceReport all =
            FindDifferences(c.wanted.data(), c.chip.data(), c.wanted.size(), 0x100, 100);
        EXPECT_EQ(c.different, all.count);
        EXPECT_EQ(c.different, all.first.size());
    }
}

TEST(ChipDifferences, Texts) {
    const std::vector<uint8_t> wanted{0x01, 0x02, 0x03}, chip{0x00, 0x00, 0x00};
    // All three bytes need a bit raised; the limit of 2 leaves the last, at 7FFFFF, to the "1
    // more" line.
    const DifferenceReport two = FindUnwritableBytes(wanted.data(), chip.data(), 3, 0x7FFFFD, 2);
    EXPECT_EQ("3 byte(s) on the chip would need a bit to go from 0 to 1.\n"
              "An EPROM or a flash chip has to be erased first.\n\n"
              "7FFFFD  chip 00  image 01\n"
              "7FFFFE  chip 00  image 02\n"
              "... and 1 more\n"
              "\nWrite anyway?",
              UnwritableQuestion(two));
    EXPECT_EQ("", UnwritableQuestion(DifferenceReport{}));
    // With the limit above three, no "more" line follows.
    const DifferenceReport all = FindDifferences(wanted.data(), chip.data(), 3, 0x10, 10);
    EXPECT_EQ("3 byte(s) on the chip differ from the image:\n"
              "000010  chip 00  image 01\n"
              "000011  chip 00  image 02\n"
              "000012  chip 00  image 03\n",
              DifferenceListText(all));
}
