// The paced line's rules on a clock the test moves: bursts out, the host's bytes in at the rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/line_pacing.h"

namespace {

constexpr double ByteTime = 10.0 / 9600; // 10 bits a byte at 9600 bit/s

LinePacing Paced(int speed = 9600) {
    LinePacing line;
    InitLinePacing(line, true, speed);
    return line;
}

// Writes all the line lets go at `now`; returns how many bytes that was.
size_t Release(LinePacing &line, double now) {
    size_t n = LineOutputReleasable(line, now);
    LineOutputWritten(line, n);
    return n;
}

TEST(LinePacingTest, UnpacedLineHoldsNothingBack) {
    LinePacing line;
    InitLinePacing(line, false, 9600);
    QueueLineOutput(line, std::string(1000, 'x'), 0);
    EXPECT_EQ(1000u, LineOutputReleasable(line, 0));
    double wakeAt = 1;
    EXPECT_TRUE(LineInputDue(line, 0, wakeAt));
    EXPECT_EQ(1.0, wakeAt);
    EXPECT_EQ(4096u, GrantLineInput(line, 0, 4096).bytes);
}

TEST(LinePacingTest, OnAFastLineOutputGoesInBurstsOnceTheirLastByteIsDue) {
    // At 115200 bit/s a burst of 64 fills in 5.6 ms, well before the adapter's latency time.
    LinePacing line = Paced(115200);
    const double byteTime = 10.0 / 115200;
    QueueLineOutput(line, std::string(200, 'x'), 0);
    // 200 bytes: three bursts of 64 and the remaining 8, each as soon as its last byte is due.
    struct Step {
        double at; // in byte times from the first byte
        size_t released;
    };
    const Step steps[] = {{0, 0},   {62, 0},   {63, 64}, {126.5, 0}, {127, 64},
                          {190, 0}, {191, 64}, {198, 0}, {199, 8}};
    for (const Step &step : steps) {
        EXPECT_EQ(step.released, Release(line, step.at * byteTime)) << "at byte time " << step.at;
        if (LineOutputPending(line)) {
            EXPECT_GT(NextLineOutputAt(line), step.at * byteTime) << "at byte time " << step.at;
        }
    }
    EXPECT_FALSE(LineOutputPending(line));
}

TEST(LinePacingTest, ALongReplyComesInPiecesOnceTheLatencyTimeRunsOut) {
    // The Quorvel-11's version reply at 9600 bit/s: 52 bytes, 54 ms on the line. A host waits
    // 50 ms for a reply to begin; the adapter hands the first bytes over after 16 ms.
    LinePacing line = Paced();
    const double latency = LineLatencySeconds / ByteTime; // 15.36 byte times
    QueueLineOutput(line, std::string(52, 'x'), 0);
    struct Step {
        double at; // in byte times from the first byte
        size_t released;
    };
    const Step steps[] = {{0, 0},
                          {latency - 0.1, 0},
                          {latency + 0.01, 16},
                          {31, 0},
                          {16 + latency, 16},
                          {47.3, 0},
                          {48, 17},
                          {50, 0},
                          {51, 3}};
    for (const Step &step : steps) {
        EXPECT_EQ(step.released, Release(line, step.at * ByteTime)) << "at byte time " << step.at;
        if (LineOutputPending(line)) {
            EXPECT_GT(NextLineOutputAt(line), step.at * ByteTime) << "at byte time " << step.at;
        }
    }
    EXPECT_FALSE(LineOutputPending(line));
}

TEST(LinePacingTest, NextOutputIsDueAtTheLatencyOrTheBurstsLastByteAtEverySpeed) {
    for (int speed : {9600, 19200, 38400, 115200}) {
        LinePacing line = Paced(speed);
        QueueLineOutput(line, std::string(100, 'x'), 2.0);
        double byteTime = 10.0 / speed;
        double first = std::min(63 * byteTime, LineLatencySeconds);
        EXPECT_NEAR(2.0 + first, NextLineOutputAt(line), 1e-9) << speed;
        size_t out = Release(line, NextLineOutputAt(line));
        EXPECT_EQ(static_cast<size_t>(std::floor(first / byteTime + 1e-6)) + 1, out) << speed;
        // The next piece: its first byte's latency, or the last byte of its burst.
        double next = std::min(static_cast<double>(std::min<size_t>(out + 63, 99)) * byteTime,
                               static_cast<double>(out) * byteTime + LineLatencySeconds);
        EXPECT_NEAR(2.0 + next, NextLineOutputAt(line), 1e-9) << speed;
    }
}

TEST(LinePacingTest, AShortReplyGoesAtOnceOnAnIdleLine) {
    LinePacing line = Paced();
    QueueLineOutput(line, "00\r\n", 0);
    EXPECT_EQ(0u, Release(line, 2 * ByteTime));
    EXPECT_EQ(4u, Release(line, 3 * ByteTime));
    // Long after, the line is idle: the next reply's first byte counts from when it was queued.
    QueueLineOutput(line, "0", 50.0);
    EXPECT_EQ(1u, Release(line, 50.0));
}

TEST(LinePacingTest, OutputQueuedWhileTheLineIsBusyKeepsItsPlace) {
    LinePacing line = Paced();
    QueueLineOutput(line, std::string(64, 'a'), 0);
    QueueLineOutput(line, std::string(64, 'b'), 10 * ByteTime);
    EXPECT_EQ(64u, Release(line, 63 * ByteTime));
    EXPECT_EQ('b', *LineOutputData(line));
    // The second burst follows the first on the line, not 64 byte times after it was queued:
    // its first byte is due at byte time 64, and goes once the latency time has passed.
    EXPECT_NEAR(64 * ByteTime + LineLatencySeconds, NextLineOutputAt(line), 1e-9);
}

// Whatever the writer's rhythm, no more is out at any time than the line could have carried,
// and everything is out once its last byte is due.
TEST(LinePacingTest, OutputNeverOutrunsTheLine) {
    for (double step : {0.1, 1.0, 7.3, 100.0}) {
        LinePacing line = Paced();
        const double start = 3.0;
        QueueLineOutput(line, std::string(1000, 'x'), start);
        size_t out = 0;
        double lastOut = start;
        for (double t = start; LineOutputPending(line) && t < start + 2000 * ByteTime;
             t += step * ByteTime) {
            out += Release(line, t);
            lastOut = t;
            EXPECT_LE(out, static_cast<size_t>(std::floor((t - start) / ByteTime + 1e-6)) + 1)
                << "step " << step << " at " << t;
        }
        EXPECT_FALSE(LineOutputPending(line)) << step;
        // The last byte is byte 999: out by the writer's first look after it was due.
        EXPECT_LE(lastOut - start, (999 + step + 1e-6) * ByteTime) << step;
    }
}

TEST(LinePacingTest, TheFirstByteToAnIdleLineIsTakenAtOnce) {
    LinePacing line = Paced();
    double wakeAt = 100;
    ASSERT_TRUE(LineInputDue(line, 5.0, wakeAt));
    LineInputGrant grant = GrantLineInput(line, 5.0, 4096);
    EXPECT_EQ(1u, grant.bytes);
    LineInputTaken(line, grant, 1);
    // The next byte takes its own byte time on the line.
    EXPECT_FALSE(LineInputDue(line, 5.0, wakeAt));
    EXPECT_NEAR(5.0 + ByteTime, wakeAt, 1e-9);
    EXPECT_TRUE(LineInputDue(line, 5.0 + ByteTime, wakeAt));
}

TEST(LinePacingTest, AHostThatKeepsSendingIsTakenAtTheLinesRate) {
    for (double step : {0.1, 1.0, 7.3, 100.0}) {
        LinePacing line = Paced();
        const double start = 5.0;
        size_t taken = 0;
        double t = start;
        for (; t < start + 3000 * ByteTime; t += step * ByteTime) {
            double wakeAt = t + 1;
            if (!LineInputDue(line, t, wakeAt)) {
                EXPECT_GT(wakeAt, t) << step;
                continue;
            }
            LineInputGrant grant = GrantLineInput(line, t, 4096);
            LineInputTaken(line, grant, grant.bytes); // the host always has more
            taken += grant.bytes;
            EXPECT_LE(taken, static_cast<size_t>(std::floor((t - start) / ByteTime + 1e-6)) + 1)
                << "step " << step << " at " << t;
        }
        // And no slower: a read at the end takes all the line carried.
        EXPECT_GE(taken + static_cast<size_t>(step) + 1, 3000u) << step;
    }
}

TEST(LinePacingTest, APauseBanksNoBytes) {
    LinePacing line = Paced();
    LineInputGrant grant = GrantLineInput(line, 1.0 + 5 * ByteTime, 4096);
    EXPECT_EQ(1u, grant.bytes);
    LineInputTaken(line, grant, 1);
    grant = GrantLineInput(line, 1.0 + 10 * ByteTime, 4096);
    EXPECT_EQ(5u, grant.bytes);
    // The host had only 3: it has stopped, and what it sends after a pause starts afresh.
    LineInputTaken(line, grant, 3);
    EXPECT_EQ(1u, GrantLineInput(line, 9.0, 4096).bytes);
    // A host that had all it was granted is still sending: its next bytes follow its last ones.
    grant = GrantLineInput(line, 9.0, 4096);
    LineInputTaken(line, grant, 1);
    grant = GrantLineInput(line, 9.0 + 4 * ByteTime, 4096);
    EXPECT_EQ(4u, grant.bytes);
    LineInputTaken(line, grant, 4);
    EXPECT_EQ(8u, GrantLineInput(line, 9.0 + 12 * ByteTime, 4096).bytes);
    EXPECT_EQ(2u, GrantLineInput(line, 9.0 + 12 * ByteTime, 2).bytes);
}

} // namespace
