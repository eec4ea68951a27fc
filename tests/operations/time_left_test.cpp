// The time left of a transfer: its text, and the estimate from the rate so far, which waits for
// enough of the work and starts again with the next range.
#include <gtest/gtest.h>

#include "operations/frame/time_left.h"

namespace {
TEST(TimeLeft, TextInSecondsMinutesOrHours) {
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0.2, "About 1 s left"},          {44.6, "About 45 s left"},
        {59.4, "About 59 s left"},        {80, "About 1 min 20 s left"},
        {3599, "About 59 min 59 s left"}, {3600 * 2 + 5 * 60 + 10, "About 2 h 5 min left"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, TimeLeftText(c.seconds)) << c.seconds;
}

TEST(TimeLeft, EstimatedFromTheRateOnceEnoughIsDone) {
    TimeLeftEstimate e;
    e.Note(0, 1000, 10.0);
    EXPECT_FALSE(e.SecondsLeft().has_value());
    // A fiftieth done but under two seconds gone: too soon.
    e.Note(100, 1000, 11.0);
    EXPECT_FALSE(e.SecondsLeft().has_value());
    // 200 bytes in 4 s: 800 more take 16 s.
    e.Note(200, 1000, 14.0);
    ASSERT_TRUE(e.SecondsLeft().has_value());
    EXPECT_DOUBLE_EQ(16.0, *e.SecondsLeft());
    // Done: nothing left to tell.
    e.Note(1000, 1000, 30.0);
    EXPECT_FALSE(e.SecondsLeft().has_value());
}

TEST(TimeLeft, ANewRangeStartsTheEstimateAgain) {
    TimeLeftEstimate e;
    e.Note(0, 1000, 0.0);
    e.Note(500, 1000, 100.0); // a slow first bank
    ASSERT_TRUE(e.SecondsLeft().has_value());
    // The next bank starts from 0 (the amount went back), fast this time.
    e.Note(0, 1000, 100.0);
    EXPECT_FALSE(e.SecondsLeft().has_value());
    e.Note(500, 1000, 105.0);
    ASSERT_TRUE(e.SecondsLeft().has_value());
    EXPECT_DOUBLE_EQ(5.0, *e.SecondsLeft());
    // Another total is another range too.
    e.Note(10, 4000, 106.0);
    EXPECT_FALSE(e.SecondsLeft().has_value());
}
} // namespace
