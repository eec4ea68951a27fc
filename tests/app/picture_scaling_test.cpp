// Shrinking the guide's pictures by area: thin lines stay, as grey, where a nearest-pixel scaler
// would drop them.
#include <gtest/gtest.h>

#include <vector>

#include "app/picture_scaling.h"

namespace {
// A width by height picture of grey pixels (all four channels `value(x, y)`).
template <typename F> std::vector<uint8_t> Picture(int width, int height, F value) {
    std::vector<uint8_t> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                p.push_back(value(x, y));
    return p;
}
int At(const std::vector<uint8_t> &p, int width, int x, int y) {
    return p[(static_cast<size_t>(y) * width + x) * 4];
}

TEST(PictureScaling, EveryThinLineOfAShrunkPictureLeavesItsMark) {
    // White with a black line every third column, shrunk to half: a nearest-pixel scaler keeps
    // some of the lines and loses the others; each half-size column here shows its share.
    const int w = 30, h = 4;
    std::vector<uint8_t> lines = Picture(w, h, [](int x, int) { return x % 3 == 0 ? 0 : 255; });
    std::vector<uint8_t> half = ShrinkPicture(lines, w, h, 15, 2);
    ASSERT_EQ(half.size(), 15u * 2 * 4);
    for (int x = 0; x < 15; ++x) {
        // Columns 2x and 2x+1: one of them is a line in two pairs of three.
        int expected = (2 * x) % 3 == 0 || (2 * x + 1) % 3 == 0 ? 128 : 255;
        EXPECT_EQ(At(half, 15, x, 0), expected) << x;
        EXPECT_EQ(At(half, 15, x, 1), expected) << x;
    }
}

TEST(PictureScaling, AreasAreAveragedAtFractionalStepsAndFlatColourStaysFlat) {
    struct Case {
        int width, height, toWidth, toHeight;
    } cases[] = {{7, 5, 3, 2}, {1000, 700, 613, 429}, {9, 9, 9, 9}, {5, 3, 1, 1}};
    for (const Case &c : cases) {
        std::vector<uint8_t> flat = Picture(c.width, c.height, [](int, int) { return 77; });
        std::vector<uint8_t> out = ShrinkPicture(flat, c.width, c.height, c.toWidth, c.toHeight);
        ASSERT_EQ(out.size(), static_cast<size_t>(c.toWidth) * c.toHeight * 4);
        for (uint8_t v : out)
            ASSERT_EQ(v, 77) << c.width << "x" << c.height;
    }
    // Three columns 0, 90, 180 into two: the middle one is shared half and half.
    std::vector<uint8_t> ramp = Picture(3, 1, [](int x, int) { return 90 * x; });
    std::vector<uint8_t> two = ShrinkPicture(ramp, 3, 1, 2, 1);
    EXPECT_EQ(At(two, 2, 0, 0), 30);  // (0 + 90 / 2) / 1.5
    EXPECT_EQ(At(two, 2, 1, 0), 150); // (90 / 2 + 180) / 1.5
}

TEST(PictureScaling, SizesThatCannotBeAreRefused) {
    std::vector<uint8_t> p = Picture(4, 4, [](int, int) { return 1; });
    EXPECT_TRUE(ShrinkPicture(p, 4, 4, 0, 2).empty());
    EXPECT_TRUE(ShrinkPicture(p, 4, 4, 2, -1).empty());
    EXPECT_TRUE(ShrinkPicture(p, 5, 4, 2, 2).empty()) << "fewer bytes than the size says";
}
} // namespace
