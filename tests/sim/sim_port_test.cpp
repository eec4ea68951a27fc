// The in-process port to the simulated programmer: the link's exchanges over it, its simulated
// clock (busy operations, split replies, XOFF, a host that falls silent) and its line faults.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "sim/sim_port.h"
#include "tests/support/recording_ui.h"
#include "tests/support/process_state.h"

namespace {
class SimPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
    }
    void TearDown() override { ResetProcessState(); }
    static SimConfig Config(int model, int speed = 9600) {
        SimConfig config;
        config.model = model;
        config.speed = speed;
        return config;
    }
    // One command through the link, its reply line (empty when none came).
    static std::string Exchange(const std::string &command) {
        if (!LinkSendText(nullptr, (command + "\r\n").c_str()))
            return "<send failed>";
        char line[128] = {};
        return LinkReadLine(nullptr, line, sizeof line) ? std::string(line) : std::string();
    }
    // Everything the programmer sends until it has been silent for `silentReads` reads.
    static std::string ReadAll(SimPort &port, int silentReads = 20) {
        std::string bytes;
        uint8_t b;
        for (int silent = 0; silent < silentReads;) {
            if (port.ReadByte(b) == PortRead::Byte)
                bytes += static_cast<char>(b);
            else
                ++silent;
        }
        return bytes;
    }
    RecordingUi ui;
};

TEST_F(SimPortTest, AttachSetsTheLinkUpAsAProbeWould) {
    struct Case {
        int model, speed;
        const char *firmware; // "" the model's current one
        const char *modelName, *rom;
        const char *command, *reply;
    } cases[] = {
        {33, 9600, "", "Quorvel-33", "1.58", "33", "00:QUORVEL-33\r\n"},
        {22, 19200, "1.35", "Quorvel-22", "1.35", "VR", "00:1.35\r\n"},
        {11, 9600, "", "Quorvel**", "1.02", "RA", "RA \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        SimConfig config = Config(c.model, c.speed);
        config.firmware = c.firmware;
        SimPort &port = AttachSimPort(config);
        ASSERT_TRUE(port.Ready()) << port.Error();
        EXPECT_EQ(&port, LinkPort());
        EXPECT_EQ(c.model, ProgrammerModel);
        EXPECT_EQ(c.speed, CommSpeed);
        EXPECT_EQ(c.modelName, ModelName);
        EXPECT_EQ(c.rom, RomVersion);
        EXPECT_EQ(1, LinkConfirmed);
        EXPECT_EQ(c.reply, Exchange(c.command));
        EXPECT_EQ(std::string(c.command) + "\r\n", port.Written());
        EXPECT_EQ(c.model == 11, port.Line().xonXoffOutput);
        EXPECT_EQ(0.0, port.Now()); // an answer waiting costs no time
    }
}

TEST_F(SimPortTest, OnlyTheProgrammersSpeedIsUnderstood) {
    SimPort &port = AttachSimPort(Config(22, 19200));
    PortLine line = port.Line();
    line.baud = 9600;
    port.SetLine(line);
    EXPECT_EQ("", Exchange("ON"));
    EXPECT_DOUBLE_EQ(0.05, port.Now()); // one silent read: its time-out
    line.baud = 19200;
    port.SetLine(line);
    // The garbage before ends with the first line at the right speed: a command error.
    EXPECT_EQ("22\r\n", Exchange("ON"));
    EXPECT_EQ("00\r\n", Exchange("ON"));
}

TEST_F(SimPortTest, BusyOperationAnswersAfterItsSimulatedTime) {
    SimConfig config = Config(33);
    config.busyMs = 2000;
    config.hasDevice = true;
    config.deviceCode = 0x23;
    SimPort &port = AttachSimPort(config);
    ASSERT_TRUE(port.Ready()) << port.Error();
    SetReplyWaitLimit(5000);
    ASSERT_EQ(1, LinkSendText(nullptr, "BL0,7FFF\r\n"));
    const Reply reply = LinkReadReply(nullptr);
    EXPECT_TRUE(reply.Complete());
    EXPECT_EQ("00\r\n", reply.text);
    EXPECT_GE(port.Now(), 2.0);
    EXPECT_LT(port.Now(), 2.0 + 1e-6); // the read stopped where the answer came, not after it
}

TEST_F(SimPortTest, SplitReplyLeavesTheHostAGapInTheMiddleOfALine) {
    SimConfig config = Config(22);
    config.splitReplies.push_back({"VR", 300, 1});
    SimPort &port = AttachSimPort(config);
    // A line read gives up after 50 ms between two bytes; the rest comes 300 ms after the first
    // part, and the next reply waits behind it.
    ASSERT_EQ(1, LinkSendText(nullptr, "VR\r\n"));
    char line[32] = {};
    EXPECT_EQ(0, LinkReadLine(nullptr, line, sizeof line));
    EXPECT_STREQ("00:", line);
    EXPECT_NEAR(0.05, port.Now(), 1e-9);
    LinkReadReply(nullptr);
    EXPECT_EQ(0, ReplyFailed);
    EXPECT_STREQ("1.37\r\n", ReplyBuffer);
    EXPECT_NEAR(0.3, port.Now(), 1e-9);
    EXPECT_EQ("00:1.37\r\n", Exchange("VR"));
}

TEST_F(SimPortTest, HostThatFallsSilentInATransferGetsTheTimeOut) {
    SimConfig config = Config(33);
    config.rxTimeoutMs = 1000;
    SimPort &port = AttachSimPort(config);
    EXPECT_EQ("00\r\n", Exchange("LB16"));
    const uint8_t some[3] = {1, 2, 3};
    ASSERT_EQ(3, port.Write(some, 3));
    SetReplyWaitLimit(2000);
    LinkReadReply(nullptr);
    EXPECT_STREQ("32\r\n", ReplyBuffer);
    EXPECT_NEAR(1.0, port.Now(), 1e-9);
    EXPECT_EQ(1, port.Programmer().buffer[0]);
    EXPECT_EQ(3, port.Programmer().buffer[2]);
}

TEST_F(SimPortTest, Quorvel11XoffHoldsTheNextWriteUntilItsXon) {
    SimConfig config = Config(11);
    config.xoffMs = 400;
    SimPort &port = AttachSimPort(config);
    EXPECT_EQ("RT OK CODE=01 END=01FFF\r\n", Exchange("RT01"));
    SetLongWriteTimeouts(1);
    ASSERT_EQ(1, LinkSendText(nullptr, "RW 0,1,0\r\n"));
    const std::string record = ":0200000012AB41\r\n";
    ASSERT_EQ(long(record.size()),
              port.Write(reinterpret_cast<const uint8_t *>(record.data()), record.size()));
    // The XOFF is the driver's: nothing to read, and the next write waits for the XON.
    EXPECT_EQ(0u, port.Waiting());
    const std::string end = ":00000001FF\r\n";
    ASSERT_EQ(long(end.size()),
              port.Write(reinterpret_cast<const uint8_t *>(end.data()), end.size()));
    EXPECT_NEAR(0.4, port.Now(), 1e-9);
    EXPECT_EQ("RW OK  SUM:00BD\r\n", ReadAll(port, 1));
    EXPECT_EQ(0x12, port.Programmer().chip[0]);
    EXPECT_EQ(0xAB, port.Programmer().chip[1]);

    // Without XON/XOFF output flow control the host reads both bytes.
    port.SetLine(BinaryReceiveLine(9600));
    ASSERT_EQ(1, LinkSendText(nullptr, "RW 10,10,0\r\n"));
    const std::string one = ":01001000559A\r\n";
    port.Write(reinterpret_cast<const uint8_t *>(one.data()), one.size());
    EXPECT_EQ("\x13\x11", ReadAll(port));
}

TEST_F(SimPortTest, UnplugAfterClosesThePortMidWrite) {
    SimConfig config = Config(33);
    config.unplugAfter = 6;
    SimPort &port = AttachSimPort(config);
    EXPECT_EQ("00\r\n", Exchange("ON"));
    const uint8_t text[] = {'V', 'R', '\r', '\n'};
    // The write the device goes away under fails, as on a real port; its first bytes got out.
    EXPECT_EQ(-1, port.Write(text, 4));
    EXPECT_TRUE(port.Unplugged());
    EXPECT_EQ(6, port.Programmer().receivedBytes);
    uint8_t b;
    EXPECT_EQ(PortRead::Error, port.ReadByte(b));
    EXPECT_EQ(-1, port.Write(text, 4));
}

TEST_F(SimPortTest, ForcedErrorStrikesOnlyTheChosenOccurrences) {
    SimConfig config = Config(33);
    SimForcedError error;
    error.status = "20";
    error.skip = 1; // --error ON=20@2-3
    error.times = 2;
    config.forcedErrors["ON"] = error;
    SimPort &port = AttachSimPort(config);
    ASSERT_TRUE(port.Ready()) << port.Error();
    EXPECT_EQ("00\r\n", Exchange("ON"));
    EXPECT_EQ("20\r\n", Exchange("ON"));
    EXPECT_EQ("20\r\n", Exchange("ON"));
    EXPECT_EQ("00\r\n", Exchange("ON"));
}

TEST_F(SimPortTest, CutLineTakesAndAnswersNothingMoreButThePortStaysOpen) {
    SimConfig config = Config(33);
    config.busyMs = 200;
    config.cutAfter = 6; // CL, then the line goes in the middle of the next command
    SimPort &port = AttachSimPort(config);
    ASSERT_TRUE(port.Ready()) << port.Error();
    ASSERT_EQ(1, LinkSendText(nullptr, "CL\r\nON\r\n"));
    // The erase of the buffer was taken, but its reply, still held back, never comes; nor does an
    // answer to the command cut in two. Reads find nothing, as on a dead line, not an error.
    EXPECT_EQ("", ReadAll(port, 40));
    EXPECT_FALSE(port.Unplugged());
    uint8_t b = 0;
    EXPECT_EQ(PortRead::Nothing, port.ReadByte(b));
    EXPECT_EQ(1, port.Programmer().command.commandsTaken);
}

TEST_F(SimPortTest, LineNoiseReachesTheHostThroughThePortAndInItsWindowOnly) {
    // The version reply's first digit, 0 (30), arrives as 1 (31); the programmer's log says so.
    SimConfig config = Config(33);
    SimNoiseRule rule;
    rule.direction = 't';
    rule.at = 1;
    rule.mask = 0x01;
    config.noise.push_back(rule);
    config.noiseFrom = config.noiseTo = 2;
    std::string log = testing::TempDir() + "/sim_port_noise.log";
    SimPort &port = AttachSimPort(config, log);
    ASSERT_TRUE(port.Ready()) << port.Error();
    EXPECT_EQ("00:1.58\r\n", Exchange("VR"));
    EXPECT_EQ("10:1.58\r\n", Exchange("VR"));
    EXPECT_EQ("00:1.58\r\n", Exchange("VR"));
    CloseProgrammerPort(); // closes the log
    std::ifstream file(log);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("FAULT noise tx byte 1 (command 2): 30 flipped to 31"));
}

TEST_F(SimPortTest, ProgrammerThatCannotBeSetUpIsReported) {
    SimConfig config = Config(33);
    config.hasDevice = true;
    config.deviceCode = 0xEE; // no such device
    SimPort port(config);
    EXPECT_FALSE(port.Ready());
    EXPECT_FALSE(port.Error().empty());
    uint8_t b;
    EXPECT_EQ(PortRead::Error, port.ReadByte(b));
}
} // namespace

namespace {
// --babble: the chosen command (its N-th time) goes unanswered, and from then on the programmer
// sends its kind of bytes without end, on its clock; every command before it is answered.
TEST_F(SimPortTest, BabbleSendsItsBytesWithoutEndFromTheChosenCommand) {
    struct Case {
        const char *kind;
        char byte;      // what the babble is made of
        bool lineEnds;  // whether it holds CR LF
        double seconds; // simulated time 400 bytes take at least
    };
    const Case cases[] = {
        {"trickle", 'U', false, 399 * 0.040}, // one byte each 40 ms
        {"line", 'U', false, 12 * 0.010},     // 32 bytes each 10 ms
        {"nul", '\0', false, 12 * 0.010},
        {"flood", 'U', true, 12 * 0.010},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        SimConfig config = Config(33);
        config.babbleCommand = "ON";
        config.babbleKind = c.kind;
        config.babbleNth = 2;
        SimPort &port = AttachSimPort(config);
        ASSERT_TRUE(port.Ready()) << port.Error();
        EXPECT_EQ("00\r\n", Exchange("ON"));
        ASSERT_EQ(1, LinkSendText(nullptr, "ON\r\n"));
        const double start = port.Now();
        std::string got;
        uint8_t b = 0;
        for (int reads = 0; got.size() < 400 && reads < 20000; ++reads)
            if (port.ReadByte(b) == PortRead::Byte)
                got += static_cast<char>(b);
        ASSERT_EQ(400u, got.size());
        EXPECT_EQ(std::string::npos, got.find("00\r\n"));
        EXPECT_EQ(c.lineEnds, got.find("\r\n") != std::string::npos);
        EXPECT_EQ(c.byte, got[0]);
        // It goes on at its pace: no faster than the kind's, on the simulated clock.
        EXPECT_GE(port.Now() - start + 1e-9, c.seconds);
        // Commands go unanswered from then on.
        ASSERT_EQ(1, LinkSendText(nullptr, "VR\r\n"));
        for (int i = 0; i < 200; ++i) {
            if (port.ReadByte(b) == PortRead::Byte) {
                EXPECT_NE('0', b);
            }
        }
        CloseProgrammerPort();
    }
}
} // namespace
