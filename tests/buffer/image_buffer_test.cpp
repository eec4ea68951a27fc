// The image's fill, its erase left until use, and the dialog field parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "buffer/image_buffer.h"

TEST(ParseHexField, KeepsOnlyDigitsAndReadsThemAsOneNumber) {
    struct Case {
        const char *text;
        const char *kept;
        int32_t value;
    } cases[] = {
        {"12 34", "1234", 0x1234},
        {" 1 2", "12", 0x12},
        {"0x1F", "01F", 0x1F},
        {"7fffff", "7fffff", 0x7FFFFF},
        {"xyz", "", 0},
        {"   ", "", 0},
        {"123456789", "123456789", 0x23456789},
        {"80000000", "80000000", static_cast<int32_t>(0x80000000u)},
        {"\x82\xA0"
         "A-B",
         "AB", 0xAB},
    };
    for (const Case &c : cases) {
        char field[128];
        std::strcpy(field, c.text);
        EXPECT_EQ(ParseHexField(field, static_cast<int>(std::strlen(c.text))), c.value) << c.text;
        EXPECT_STREQ(field, c.kept) << c.text;
    }
}

TEST(ParseHexField, AddressCheckRejectsEmptyNegativeAndBeyondTheImage) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {{"0", true},    {"7FFFFF", true},     {"800000", false}, {"80000000", false},
                 {"xyz", false}, {"123456789", false}, {"  10 00 ", true}};
    for (const Case &c : cases) {
        char field[128];
        std::strcpy(field, c.text);
        int32_t value = ParseHexField(field, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(IsImageAddressField(field, value), c.ok) << c.text;
    }
}

TEST(FillImage, FillsTheClosedRangeInEitherOrder) {
    std::vector<uint8_t> image(ImageSize, 0x00);
    ImageBuffer = image.data();
    EXPECT_EQ(FillImage(5, 2, 0xAA), 1);
    EXPECT_EQ(image[1], 0x00);
    for (int a = 2; a <= 5; ++a)
        EXPECT_EQ(image[a], 0xAA) << a;
    EXPECT_EQ(image[6], 0x00);

    FillImage(0, ImageLastAddress, ErasedByte);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF), static_cast<long>(ImageSize));
    FillImage(ImageLastAddress, ImageLastAddress, 0x12);
    EXPECT_EQ(image[ImageLastAddress], 0x12);
    ImageBuffer = nullptr;
}

// With the erase left until use, stores and reads in any order still see an image erased to FF
// and then stored into: the stores land on blocks erased around them, and untouched blocks are
// erased when read.
TEST(DeferImageErase, StoresAndReadsSeeAnErasedImage) {
    struct Store {
        uint32_t first;
        uint32_t count;
    };
    const std::vector<std::vector<Store>> cases = {
        {{0, 16}},
        {{0x1FFF0, 32}},               // across a block boundary
        {{0x10000, 0x10000}},          // one whole block
        {{0x0FFFF, 1}, {0x7FFFFF, 1}}, // last byte of a block, last of the image
        {{0x30010, 8}, {0x30000, 4}},  // second store in a block already erased
        {{0x5FFFE, 0x20004}},          // wider than a block, three blocks
        {},
    };
    std::vector<uint8_t> image(ImageSize);
    ImageBuffer = image.data();
    uint8_t value = 0;
    for (const std::vector<Store> &stores : cases) {
        std::fill(image.begin(), image.end(), uint8_t{0x5A}); // what the memory held before
        std::vector<uint8_t> expected(ImageSize, ErasedByte);
        DeferImageErase();
        for (const Store &store : stores) {
            uint32_t last = store.first + store.count - 1;
            PrepareImageStore(store.first, last);
            for (uint32_t a = store.first; a <= last; ++a)
                image[a] = expected[a] = static_cast<uint8_t>(value++ | 1);
        }
        PrepareImageRead(0, ImageLastAddress);
        EXPECT_FALSE(ImageErasePending);
        EXPECT_TRUE(image == expected) << "stores: " << stores.size();
    }
    ImageBuffer = nullptr;
}

TEST(ImageChanged, StartsSet) {
    EXPECT_EQ(ImageChanged.load(), 1);
}
