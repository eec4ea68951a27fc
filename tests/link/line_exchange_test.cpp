// Sending command lines and reading reply lines over a scripted port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "link/line_exchange.h"
#include "link/link_state.h"
#include "tests/link/fake_port.h"
#include "tests/support/process_state.h"

namespace {
class LineExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        auto owned = std::make_unique<FakePort>();
        port = owned.get();
        AttachLinkPort(std::move(owned));
        SetUi(&ui);
        std::memset(ReplyBuffer, 'x', sizeof(ReplyBuffer));
    }
    void TearDown() override { ResetProcessState(); }
    FakePort *port = nullptr;
    RecordingUi ui;
};

TEST_F(LineExchange, SendPurgesReceivedBytesWaitsForTheQueueAndWritesWithoutTheNul) {
    port->Queue("late answer\r\n");
    port->pendingTransmit = 3;
    EXPECT_EQ(1, LinkSendText(nullptr, "ON\r\n"));
    ASSERT_EQ(1u, port->writes.size());
    EXPECT_EQ("ON\r\n", port->writes[0]);
    EXPECT_EQ(1, port->purges);
    EXPECT_TRUE(port->incoming.empty());
    // Three answers of a non-empty queue, the empty one, and the clearing after the write.
    EXPECT_EQ(5, port->clearCalls);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(LineExchange, SendByteWritesOneByte) {
    EXPECT_EQ(1, LinkSendByte(0x47));
    ASSERT_EQ(1u, port->writes.size());
    EXPECT_EQ(std::string("\x47", 1), port->writes[0]);
}

TEST_F(LineExchange, FailedWriteReturnsZeroSilently) {
    port->failWrites = true;
    EXPECT_EQ(0, LinkSendText(nullptr, "ON\r\n"));
    EXPECT_EQ(0, LinkSendByte('S'));
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(LineExchange, NothingIsSentWithoutAnOpenPort) {
    CloseProgrammerPort();
    EXPECT_EQ(0, LinkSendText(nullptr, "ON\r\n"));
    EXPECT_EQ(0, LinkSendByte('S'));
}

TEST_F(LineExchange, ReadLineKeepsCrLfAndTerminates) {
    char line[100];
    std::memset(line, 'x', sizeof(line));
    port->Queue("00\r\n");
    ASSERT_EQ(1, LinkReadLine(nullptr, line, sizeof(line)));
    EXPECT_EQ(0, std::memcmp(line, "00\r\n\0", 5));
}

TEST_F(LineExchange, ReadLineReadsOneLineAndLeavesTheNext) {
    char line[100];
    port->Queue("first\r\nsecond\r\n");
    ASSERT_EQ(1, LinkReadLine(nullptr, line, sizeof(line)));
    EXPECT_STREQ("first\r\n", line);
    ASSERT_EQ(1, LinkReadLine(nullptr, line, sizeof(line)));
    EXPECT_STREQ("second\r\n", line);
}

TEST_F(LineExchange, ReadLineFailsOnSilenceBeforeOrBetweenBytesAndTerminatesWhatCame) {
    char line[100];
    std::memset(line, 'x', sizeof(line));
    EXPECT_EQ(0, LinkReadLine(nullptr, line, sizeof(line)));
    EXPECT_STREQ("", line);

    std::memset(line, 'x', sizeof(line));
    port->Queue("00");
    port->QueueSilence();
    port->Queue("\r\n");
    EXPECT_EQ(0, LinkReadLine(nullptr, line, sizeof(line)));
    EXPECT_STREQ("00", line);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(LineExchange, ReadLinePortErrorShowsTheMessageWithoutIconOrOwner) {
    char line[100];
    port->Queue("0");
    port->QueueError();
    EXPECT_EQ(0, LinkReadLine(reinterpret_cast<WindowRef>(0x1234), line, sizeof(line)));
    EXPECT_STREQ("0", line);
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Don't Communication.", ui.Boxes()[0].text);
    EXPECT_EQ("Quorvel for Win32", ui.Boxes()[0].caption);
    EXPECT_EQ(unsigned(MbOk), ui.Boxes()[0].style);
    EXPECT_EQ(nullptr, ui.Boxes()[0].window);
}

// A line with no room for its LF is no line: the read fails rather than hand on a line cut to
// look whole, stays inside the buffer, and takes the rest of the line so that its tail does not
// pose as the next one.
TEST_F(LineExchange, LongLinesStayInsideTheBufferAndFail) {
    struct Case {
        size_t bufferSize;
        size_t lineLength; // without CR LF
        int result;
    };
    for (Case c : {Case{100, 97, 1}, Case{100, 98, 0}, Case{100, 150, 0}, Case{8, 40, 0}}) {
        SCOPED_TRACE(c.lineLength);
        std::vector<char> buffer(c.bufferSize + 16, '#');
        std::string text(c.lineLength, 'A');
        port->Queue(text + "\r\n" + "next\r\n");
        ASSERT_EQ(c.result, LinkReadLine(nullptr, buffer.data(), c.bufferSize));
        for (size_t i = c.bufferSize; i < buffer.size(); ++i)
            ASSERT_EQ('#', buffer[i]) << "written past the buffer at " << i;
        std::string got(buffer.data());
        EXPECT_LT(got.size(), c.bufferSize);
        if (c.result == 1) {
            EXPECT_EQ(text + "\r\n", got);
        }
        ASSERT_EQ(1, LinkReadLine(nullptr, buffer.data(), c.bufferSize));
        EXPECT_STREQ("next\r\n", buffer.data());
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

// Every byte of a reply is kept, a NUL too, so that whoever judges it sees it.
TEST_F(LineExchange, ReplyKeepsEveryByteANulIncluded) {
    const std::string line("0\0:12\0"
                           "4\r\n",
                           9);
    port->Queue(line);
    const Reply reply = LinkReadReply(nullptr);
    ASSERT_TRUE(reply.Complete());
    EXPECT_EQ(line, reply.text);
    EXPECT_EQ(-1, reply.Status());
}

TEST_F(LineExchange, ReadReplyWaitsOutSilenceAndSetsComplete) {
    port->Queue("0");
    port->QueueSilence(40);
    port->Queue("0:1234\r\n");
    const Reply reply = LinkReadReply(nullptr);
    EXPECT_EQ(ReplyEnd::Complete, reply.end);
    EXPECT_EQ("00:1234\r\n", reply.text);
    EXPECT_EQ(0, reply.Status());
    EXPECT_EQ(1, ReplyComplete);
    EXPECT_EQ(0, ReplyFailed);
    EXPECT_STREQ("00:1234\r\n", ReplyBuffer);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(LineExchange, ReadReplyPortErrorCompletesWithWhatCame) {
    port->Queue("00:");
    port->QueueError();
    const Reply reply = LinkReadReply(nullptr);
    EXPECT_EQ(ReplyEnd::PortFailure, reply.end);
    EXPECT_FALSE(reply.Complete());
    EXPECT_EQ("00:", reply.text);
    EXPECT_EQ(1, ReplyComplete);
    EXPECT_EQ(1, ReplyFailed);
    EXPECT_STREQ("00:", ReplyBuffer);
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Don't Communication.", ui.Boxes()[0].text);
}

TEST_F(LineExchange, ReadReplyGivesUpAfterTheWaitLimitOfSilence) {
    SetReplyWaitLimit(1000); // 20 silent reads of 50 ms
    port->Queue("0");
    port->QueueSilence(19);
    port->Queue("0");
    const Reply reply = LinkReadReply(nullptr);
    EXPECT_EQ(ReplyEnd::Silence, reply.end);
    EXPECT_EQ("00", reply.text);
    EXPECT_EQ(1, ReplyComplete);
    EXPECT_EQ(1, ReplyFailed);
    EXPECT_STREQ("00", ReplyBuffer);
    // The limit counts silence since the last byte: 19 before the second byte, 20 after it.
    EXPECT_EQ(39, port->silentReads);
    ASSERT_EQ(1u, ui.Boxes().size());
    // The box names the limit that ran out.
    EXPECT_EQ("Quorvel has not answered for 1 second.\n"
              "Check the power supply and the cable of Quorvel.",
              ui.Boxes()[0].text);
    EXPECT_EQ(unsigned(MbOk | MbIconWarning), ui.Boxes()[0].style);
    EXPECT_EQ(ReplyTimeoutMessage, ReplyTimeoutText(ReplyWaitLimitMs));
}

TEST(ReplyTexts, DurationsAsAUserReadsThem) {
    EXPECT_EQ("15 minutes", DurationText(15L * 60L * 1000L));
    EXPECT_EQ("5 seconds", DurationText(5000));
    EXPECT_EQ("1 second", DurationText(1000));
    EXPECT_EQ("1.5 seconds", DurationText(1500));
    EXPECT_EQ("1 hour", DurationText(3600L * 1000L));
    EXPECT_EQ("200 ms", DurationText(200));
}

TEST_F(LineExchange, QuickReplyGivesUpAfterSecondsNotMinutes) {
    // The fake port counts silent reads instead of waiting them out; 50 ms each.
    struct Case {
        long replyLimit; // LinkReadReply's limit in force (0: the long default)
        int silentReads; // counted before the quick read gives up
    };
    for (Case c : {Case{0, int(QuickReplyWaitLimitMs / 50)}, Case{1000, 20}}) {
        SCOPED_TRACE(c.replyLimit);
        SetReplyWaitLimit(c.replyLimit);
        ui.Clear();
        port->silentReads = 0;
        port->Queue("0");
        EXPECT_EQ(ReplyEnd::Silence, LinkReadQuickReply(nullptr).end);
        EXPECT_EQ(1, ReplyComplete);
        EXPECT_EQ(1, ReplyFailed);
        EXPECT_STREQ("0", ReplyBuffer);
        EXPECT_EQ(c.silentReads, port->silentReads);
        ASSERT_EQ(1u, ui.Boxes().size());
        EXPECT_EQ(QuickReplyTimeoutMessage, ui.Boxes()[0].text);
        EXPECT_EQ(unsigned(MbOk | MbIconWarning), ui.Boxes()[0].style);
    }
    // A reply that comes is read as LinkReadReply reads it.
    port->Queue("00\r\n");
    EXPECT_TRUE(LinkReadQuickReply(nullptr).Complete());
    EXPECT_EQ(0, ReplyFailed);
    EXPECT_STREQ("00\r\n", ReplyBuffer);
}

TEST_F(LineExchange, ReadReplyPastItsByteCapIsNoReply) {
    port->Queue(std::string(300, 'Z') + "\r\n" + "00\r\n");
    const Reply reply = LinkReadReply(nullptr);
    EXPECT_EQ(ReplyEnd::Overrun, reply.end);
    EXPECT_FALSE(reply.Complete());
    EXPECT_EQ(0, reply.overrunBoundMs);
    EXPECT_EQ(1, ReplyFailed);
    EXPECT_EQ(ReplyByteCap, std::strlen(ReplyBuffer));
    EXPECT_EQ(std::string(ReplyByteCap, 'Z'), reply.text);
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ(ReplyOverrunText(reply), ui.Boxes()[0].text);
    EXPECT_NE(std::string::npos, ui.Boxes()[0].text.find("longer than 111 bytes"));
    // The long line was taken whole; what follows it is read as the next line.
    EXPECT_EQ("00\r\n", LinkReadReply(nullptr).text);
}

// A read with the caller's own limit leaves telling the user of silence to the caller, and of a
// failed port too when the caller asks so; the reply still says how it ended.
TEST_F(LineExchange, ReadReplyWithinTellsOnlyWhatTheCallerLeavesToIt) {
    struct Case {
        const char *name;
        bool portError;
        bool tellPortError;
        ReplyEnd end;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"silence", false, true, ReplyEnd::Silence, {}},
        {"port error told", true, true, ReplyEnd::PortFailure, {PortErrorMessage}},
        {"port error left to the caller", true, false, ReplyEnd::PortFailure, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ui.Clear();
        port->Queue("01");
        if (c.portError)
            port->QueueError();
        const Reply reply = LinkReadReplyWithin(nullptr, 200, c.tellPortError);
        EXPECT_EQ(c.end, reply.end);
        EXPECT_EQ("01", reply.text);
        // A line cut off before its CR LF carries no status.
        EXPECT_EQ(-1, reply.Status());
        EXPECT_EQ(1, ReplyFailed);
        EXPECT_EQ(c.boxes, ui.BoxTexts());
    }
    // A whole line within the limit is an answer.
    TearDown();
    SetUp();
    port->Queue("00:12\r\n");
    EXPECT_TRUE(LinkReadReplyWithin(nullptr, 200).Complete());
    EXPECT_EQ(0, ReplyFailed);
}

TEST_F(LineExchange, ReadWithoutAnOpenPortIsAPortError) {
    CloseProgrammerPort();
    char line[10];
    EXPECT_EQ(0, LinkReadLine(nullptr, line, sizeof(line)));
    EXPECT_EQ(ReplyEnd::PortFailure, LinkReadReply(nullptr).end);
    EXPECT_EQ(1, ReplyComplete);
    EXPECT_EQ(1, ReplyFailed);
    // One port failure, one box: the second failed read says nothing more.
    EXPECT_EQ((std::vector<std::string>{PortErrorMessage}), ui.BoxTexts());
}

TEST_F(LineExchange, PollRTakesOneByte) {
    port->Queue("XR");
    EXPECT_EQ(0, LinkPollR());
    EXPECT_EQ(1, LinkPollR());
    EXPECT_EQ(0, LinkPollR()); // silence
    port->QueueError();
    EXPECT_EQ(0, LinkPollR());
    EXPECT_TRUE(ui.Boxes().empty());
}
} // namespace

namespace {
// A transmit queue that empties only when the wall clock reaches `emptyAt`: a line held off by
// flow control, or a long command still leaving at a low speed.
struct SlowQueuePort : FakePort {
    std::chrono::steady_clock::time_point emptyAt;
    int ClearErrors() override {
        ++clearCalls;
        return std::chrono::steady_clock::now() < emptyAt ? 1 : 0;
    }
};

class TransmitDrain : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        auto owned = std::make_unique<SlowQueuePort>();
        port = owned.get();
        AttachLinkPort(std::move(owned));
        SetUi(&ui);
    }
    void TearDown() override { ResetProcessState(); }
    // Sends a command and returns how long the send took, in milliseconds.
    double TimedSend() {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(1, LinkSendText(nullptr, "ON\r\n"));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }
    SlowQueuePort *port = nullptr;
    RecordingUi ui;
};

TEST_F(TransmitDrain, SendWaitsForTheQueueLookingAgainOnlyEveryFewMilliseconds) {
    port->emptyAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    double took = TimedSend();
    EXPECT_GE(took, 60.0);
    ASSERT_EQ(1u, port->writes.size());
    // Each look after the first follows a sleep of at least TransmitDrainCheckMs; a loop that
    // spins asks the port many thousands of times in 60 ms.
    EXPECT_LE(port->clearCalls, took / TransmitDrainCheckMs + 3) << "looks in " << took << " ms";
}

TEST_F(TransmitDrain, QueueThatNeverEmptiesHoldsTheSendOnlyForTheLimit) {
    SetTransmitDrainLimit(100);
    port->emptyAt = std::chrono::steady_clock::time_point::max();
    double took = TimedSend();
    EXPECT_GE(took, 100.0);
    // The command still goes; its own write time-out deals with a line that stays held.
    ASSERT_EQ(1u, port->writes.size());
    EXPECT_EQ("ON\r\n", port->writes[0]);
    EXPECT_LE(port->clearCalls, took / TransmitDrainCheckMs + 3) << "looks in " << took << " ms";
    EXPECT_TRUE(ui.Boxes().empty());
}
} // namespace
