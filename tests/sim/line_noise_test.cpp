// Line noise on the simulated line: each kind strikes the byte, direction and commands asked
// for and nothing else, the rates land near what was asked, and a seed repeats its noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/line_noise.h"
#include "sim/programmer.h"

namespace {

// A Quorvel-33 with a 32 KiB EPROM set up, fed one command at a time as a host that waits for
// each answer feeds it.
struct Bench {
    SimProgrammer sim;
    explicit Bench(const std::vector<SimNoiseRule> &noise, long from = 1, long to = 0,
                   uint64_t seed = 1) {
        SimConfig config;
        config.firmware = SimDefaultFirmware(33);
        config.hasDevice = true;
        config.deviceCode = 0x23;
        config.noise = noise;
        config.noiseFrom = from;
        config.noiseTo = to;
        config.noiseSeed = seed;
        std::string error;
        EXPECT_EQ(1, SimInit(sim, config, nullptr, error)) << error;
    }
    // Host bytes in, the programmer's answer as the host receives it.
    std::string Send(const std::string &bytes) {
        SimReceive(sim, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), true, 0);
        return SimTakeOutput(sim);
    }
    std::string Buffer(size_t size) const {
        return std::string(reinterpret_cast<const char *>(sim.buffer.data()), size);
    }
};

SimNoiseRule Rule(const char *text) {
    SimNoiseRule rule;
    EXPECT_TRUE(ParseNoiseRule(text, rule)) << text;
    return rule;
}

std::string Counting(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST(LineNoiseTest, AHostByteIsDamagedAtTheChosenPlaceOfItsCommandOnly) {
    // Command 2 is "LB16" and its 16 bytes; its line's six bytes come first in the window, so
    // window byte 10 is data byte 3. Whatever is left over of the download (or missing from it)
    // meets the command after it.
    const std::string data = Counting(16);
    std::string dropped = data.substr(0, 3) + data.substr(4) + "O";
    std::string doubled = data.substr(0, 4) + data.substr(3, 12);
    std::string flipped = data;
    flipped[3] = static_cast<char>(0x83);
    struct Case {
        const char *rule;
        std::string buffer;
        const char *download; // the answers to LB and its bytes
        const char *after;    // and to the ON after them
    } cases[] = {
        // The download's reply carries the sum of what the programmer took (0078 undamaged).
        {"rx:flip@10=80", flipped, "00\r\n00:00F8\r\n", "00\r\n"},
        // The O of ON ends the download; "N" is no command.
        {"rx:drop@10", dropped, "00\r\n", "00:00C4\r\n22\r\n"},
        {"rx:double@10", doubled, "00\r\n00:006C\r\n", "22\r\n"}, // nor is 0F "ON"
        // The tenth byte the programmer sends for LB is a digit of that sum.
        {"tx:drop@10", data, "00\r\n00:008\r\n", "00\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        Bench bench({Rule(c.rule)}, 2, 2);
        EXPECT_EQ("00\r\n", bench.Send("ON\r\n"));
        EXPECT_EQ(c.download, bench.Send("LB16\r\n" + data));
        EXPECT_EQ(c.after, bench.Send("ON\r\n"));
        EXPECT_EQ(c.buffer, bench.Buffer(16));
        EXPECT_EQ(1, bench.sim.noise.damaged);
    }
}

TEST(LineNoiseTest, AProgrammerByteIsDamagedAtTheChosenPlaceOfItsCommandOnly) {
    const std::string data = Counting(16);
    std::string flipped = data;
    flipped[4] = static_cast<char>(0x04 ^ 0x21);
    struct Case {
        const char *rule;
        std::string upload;
    } cases[] = {
        {"tx:flip@5=21", flipped},
        {"tx:drop@5", data.substr(0, 4) + data.substr(5)},
        {"tx:double@5", data.substr(0, 5) + data.substr(4)},
        {"rx:flip@8", data}, // the host sends SB's seven bytes only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        Bench bench({Rule(c.rule)}, 2, 2);
        std::copy(data.begin(), data.end(), bench.sim.buffer.begin());
        EXPECT_EQ("00\r\n", bench.Send("ON\r\n"));
        EXPECT_EQ(c.upload, bench.Send("SB0,F\r\n"));
        EXPECT_EQ("00\r\n", bench.Send("ON\r\n"));
        EXPECT_EQ(data, bench.Buffer(16));
    }
}

TEST(LineNoiseTest, TheWindowOfCommandsBoundsEveryByteTheNoiseTouches) {
    // Every byte of one direction is damaged inside the window, none outside it. (A command whose
    // LF is lost or damaged is no command for the programmer and does not move the window on.)
    struct Case {
        const char *rule;
        long from, to;
        const char *answers; // one letter per ON: c clean, d damaged
    } cases[] = {
        {"tx:flip:1", 2, 3, "cddcc"},
        {"tx:flip:1", 4, 0, "cccdd"},
        {"tx:drop:1", 1, 1, "dcccc"},
        {"rx:double:1", 2, 3, "cddcc"}, // OONN is no command either
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.answers);
        Bench bench({Rule(c.rule)}, c.from, c.to);
        std::string seen;
        for (int i = 0; i < 5; ++i)
            seen += bench.Send("ON\r\n") == "00\r\n" ? 'c' : 'd';
        EXPECT_EQ(c.answers, seen);
    }
}

TEST(LineNoiseTest, RatesStrikeAboutAsOftenAsAskedAndTheSeedRepeatsThem) {
    const std::string data = Counting(4096);
    auto run = [&](const char *rule, uint64_t seed) {
        Bench bench({Rule(rule)}, 2, 2, seed);
        EXPECT_EQ("00\r\n", bench.Send("ON\r\n"));
        bench.Send("LB4096\r\n" + data + std::string(200, '\xFF'));
        return std::make_pair(bench.sim.noise.damaged, bench.Buffer(4096));
    };
    for (const char *rule : {"rx:flip:0.01", "rx:drop:0.01", "rx:double:0.01"}) {
        SCOPED_TRACE(rule);
        auto first = run(rule, 7);
        // About 41 of 4105 window bytes; far outside this would be a wrong rate.
        EXPECT_GE(first.first, 15);
        EXPECT_LE(first.first, 80);
        EXPECT_NE(data, first.second);
        EXPECT_EQ(first, run(rule, 7));
        EXPECT_NE(first.second, run(rule, 8).second);
    }
    // A flip changes one bit of a byte and never moves the others.
    auto flips = run("rx:flip:0.01", 7).second;
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned diff = static_cast<uint8_t>(flips[i] ^ data[i]);
        EXPECT_TRUE(diff == 0 || (diff & (diff - 1)) == 0) << i;
    }
}

TEST(LineNoiseTest, OneDirectionsTrafficNeverMovesTheOthersNoise) {
    // The same host bytes meet the same noise whether the programmer answered the first line
    // with 4096 bytes (SB) or with four (BS; both lines are nine bytes).
    auto buffer = [](const char *first) {
        Bench bench({Rule("rx:flip:0.02"), Rule("tx:flip:0.02")}, 1, 0, 3);
        bench.Send(first);
        bench.Send("LB512\r\n" + Counting(512) + std::string(20, '\xFF'));
        return bench.Buffer(512);
    };
    EXPECT_EQ(buffer("BS0000\r\n\n"), buffer("SB0,FFF\r\n"));
}

TEST(LineNoiseTest, RulesAreReadOrRefused) {
    struct Case {
        const char *text;
        char direction;
        SimNoiseKind kind;
        double rate;
        long at;
        int mask;
    } cases[] = {
        {"rx:flip:1e-3", 'r', SimNoiseKind::Flip, 1e-3, 0, 0},
        {"tx:drop@40", 't', SimNoiseKind::Drop, 0, 40, 0},
        {"tx:double:1", 't', SimNoiseKind::Double, 1, 0, 0},
        {"rx:flip@3=81", 'r', SimNoiseKind::Flip, 0, 3, 0x81},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SimNoiseRule rule;
        ASSERT_TRUE(ParseNoiseRule(c.text, rule));
        EXPECT_EQ(c.direction, rule.direction);
        EXPECT_EQ(c.kind, rule.kind);
        EXPECT_DOUBLE_EQ(c.rate, rule.rate);
        EXPECT_EQ(c.at, rule.at);
        EXPECT_EQ(c.mask, rule.mask);
    }
    // A drop or double has no bits; rates lie in (0, 1]; bytes count from 1.
    for (const char *bad :
         {"rx:drop@3=01", "rx:flip@0", "rx:flip:0", "rx:flip:1.5", "rx:flip:x", "rx:flip@3=100",
          "rx:flip@3=0", "in:flip:0.1", "rx:bend:0.1", "rx:flip", "rx:flip@-2"}) {
        SimNoiseRule rule;
        EXPECT_FALSE(ParseNoiseRule(bad, rule)) << bad;
    }
    long from = 0, to = 0;
    EXPECT_TRUE(ParseNoiseWindow("3-9", from, to));
    EXPECT_EQ(3, from);
    EXPECT_EQ(9, to);
    EXPECT_TRUE(ParseNoiseWindow("5", from, to));
    EXPECT_EQ(5, from);
    EXPECT_EQ(0, to);
    for (const char *bad : {"0", "4-3", "-3", "x", "3-", ""})
        EXPECT_FALSE(ParseNoiseWindow(bad, from, to)) << bad;
}

} // namespace
