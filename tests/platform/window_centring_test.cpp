// Where the progress window lands when it opens.
#include <gtest/gtest.h>

#include "platform/window_centring.h"

TEST(WindowCentring, CentresNudgesRightAndClearsBitsOneAndTwo) {
    const struct {
        int screenW, screenH, w, h, x, y;
    } cases[] = {
        {1024, 768, 322, 120, 353, 324}, // 351 + 4 = 355, bits 1 and 2 cleared
        {1024, 768, 1024, 768, 0, 0},
        {800, 600, 301, 99, 249, 250},
        {640, 480, 800, 600, -80, -60}, // larger than the screen: truncation toward zero
    };
    for (const auto &c : cases) {
        WindowPosition at = CentredWindowPosition(c.screenW, c.screenH, c.w, c.h);
        EXPECT_EQ(at.x, c.x) << c.w;
        EXPECT_EQ(at.y, c.y) << c.h;
    }
}
