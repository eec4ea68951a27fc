// The fault switches that are not tied to one transfer: silence after N commands, forced error
// replies, pacing at the line's byte rate, a busy programmer and replies split in two.
#include "tests/sim/sim_fixture.h"

#include <cstdio>
#include <poll.h>
#include <regex>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;

TEST_F(SimTest, SilenceAfterNCommands) {
    Launch(33, 9600, {"--silent-after", "2"});
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    EXPECT_EQ(host.Exchange("VR\r\n"), "00:1.58");
    ASSERT_TRUE(host.Send("ON\r\n"));
    EXPECT_TRUE(host.Quiet(200ms));
    ASSERT_TRUE(host.Send("\r\nON\r\n"));
    EXPECT_TRUE(host.Quiet(200ms));
    EXPECT_TRUE(sim.WaitForLog("FAULT silent after 2 commands", 2s));
}

TEST_F(SimTest, ForcedErrorRepliesCarryTheirFieldsAndCanBeLimited) {
    Launch(33, 9600,
           {"--device", "23,AMD,Am27C256", "--error", "WT=11,01234,5A,00@1", "--error", "ER=16",
            "--error", "TS=21"});
    EXPECT_EQ(host.Exchange("WT0,F,0\r\n"), "11:01234,5A,00");
    EXPECT_EQ(host.Exchange("WT0,F,0\r\n"), "00:0FF0");
    EXPECT_EQ(host.Exchange("ER\r\n"), "16");
    EXPECT_EQ(host.Exchange("ER\r\n"), "16");
    EXPECT_EQ(host.Exchange("TS23, AMD,Am27C256\r\n"), "21");
    EXPECT_TRUE(sim.WaitForLog("FAULT forced reply to WT", 2s));
}

TEST_F(SimTest, LineNoiseStrikesTheChosenBytesOfBothDirectionsInItsWindow) {
    // Window bytes count per direction from command 2: the programmer's first (the 0 of the
    // version reply) and the host's sixth (the R of the third VR, which becomes S).
    Launch(33, 9600,
           {"--noise", "tx:flip@1=01", "--noise=rx:flip@6=01", "--noise-seed", "5",
            "--noise-commands", "2-3"});
    EXPECT_EQ(host.Exchange("VR\r\n"), "00:1.58");
    EXPECT_EQ(host.Exchange("VR\r\n"), "10:1.58");
    EXPECT_EQ(host.Exchange("VR\r\n"), "22");
    EXPECT_EQ(host.Exchange("VR\r\n"), "00:1.58");
    EXPECT_TRUE(sim.WaitForLog("FAULT noise rx byte 6 (command 3): 52 flipped to 53", 2s));
}

TEST_F(SimTest, ForcedErrorOnAQuorvel11CommandUsesItsReplyForm) {
    Launch(11, 9600, {"--error", "RB=NG,01234,5A"});
    ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
    EXPECT_EQ(host.Exchange("RB 0,7FFF\r\n"), "RB NG  01234 5A");
}

TEST_F(SimTest, PacingReleasesRepliesNoFasterThanTheLine) {
    Launch(33, 9600, {"--pace"});
    ASSERT_EQ(host.Exchange("ON\r\n"), "00");
    ASSERT_TRUE(host.Send("SB0,5F\r\n")); // 96 bytes: 100 ms at 960 bytes a second
    auto start = std::chrono::steady_clock::now();
    std::string bytes;
    ASSERT_TRUE(host.ReadBytes(96, bytes));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
}

TEST_F(SimTest, EveryWireLogLineParsesAndCommandsPairWithTheirReplies) {
    Launch(33, 9600);
    const char *commands[] = {"ON\r\n", "VR\r\n", "TS23, AMD,Am27C256\r\n", "BL0,7FFF\r\n",
                              "XX\\\r\n"};
    for (const char *command : commands)
        ASSERT_FALSE(host.Exchange(command).empty()) << command;
    ASSERT_TRUE(host.Send("LX0\r\n"));
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    std::string reply;
    HostBlockDownload(host, 0, Pattern(10, 0), reply);
    ASSERT_EQ(reply, "00");
    ASSERT_TRUE(sim.WaitForLog("XFER block download done", 2s));
    sim.Stop();
    std::istringstream log(sim.ReadLog());
    std::regex format(
        R"(^\d+\.\d{6} (START|LINE|RX|TX|CMD|REPLY|XFER|RECORD|FAULT|NOTE|STOP) .*$)");
    std::vector<std::string> exchanges;
    int lines = 0;
    for (std::string entry; std::getline(log, entry); ++lines) {
        EXPECT_TRUE(std::regex_match(entry, format)) << entry;
        size_t tag = entry.find(' ') + 1;
        size_t text = entry.find(' ', tag) + 1;
        std::string name = entry.substr(tag, text - tag - 1);
        if (name == "CMD" || name == "REPLY")
            exchanges.push_back(name + ":" + entry.substr(text));
    }
    EXPECT_GT(lines, 20);
    std::vector<std::string> expected{
        "CMD:ON",         "REPLY:00",     "CMD:VR",   "REPLY:00:1.58", "CMD:TS23, AMD,Am27C256",
        "REPLY:00:07FFF", "CMD:BL0,7FFF", "REPLY:00", "CMD:XX\\\\",    "REPLY:22",
        "CMD:LX0",        "REPLY:00",     "REPLY:00"};
    EXPECT_EQ(exchanges, expected);
}

TEST_F(SimTest, ABusyProgrammerAnswersLongOperationsWhenTheyAreDone) {
    Launch(33, 9600, {"--busy", "150", "--device", "2F,AMD,Am28F256"});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.Exchange("ON\r\n"), "00"); // not a long operation
    ASSERT_TRUE(host.Send("ER\r\n"));
    // A command sent while it works is answered after the erase, never before it.
    ASSERT_TRUE(host.Write("ON\r\n"));
    std::string first, second;
    ASSERT_TRUE(host.ReadLine(first));
    ASSERT_TRUE(host.ReadLine(second));
    EXPECT_EQ(first, "00\r\n");
    EXPECT_EQ(second, "00\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    std::string log = sim.ReadLog();
    size_t busy = log.find("NOTE busy for 150 ms");
    size_t done = log.find("NOTE done");
    ASSERT_NE(busy, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(log.find("CMD ER"), busy);
    EXPECT_LT(done, log.find("TX 4: 30 30 0D 0A", busy)); // nothing is sent before the end
}

namespace {
using Millis = std::chrono::duration<double, std::milli>;

// One read by the host: when it returned, counted from the command's sending, and what it got.
struct TimedRead {
    Millis at;
    std::string bytes;
};

// Sends a command and reads its reply line piece by piece as the host's reads return.
std::vector<TimedRead> ReadTimed(TestHost &host, const std::string &command) {
    std::vector<TimedRead> reads;
    // Counted from before the write: a host held up after its write must not see the gap shrink.
    auto sent = std::chrono::steady_clock::now();
    if (!host.Send(command))
        return reads;
    std::string got;
    while (got.find("\r\n") == std::string::npos) {
        pollfd p{host.fd, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0)
            break;
        char buffer[256];
        ssize_t n = read(host.fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        reads.push_back(
            {std::chrono::steady_clock::now() - sent, std::string(buffer, static_cast<size_t>(n))});
        got += reads.back().bytes;
    }
    return reads;
}

// The wire log's TX entries after the first occurrence of `from`: (seconds, byte count).
std::vector<std::pair<double, int>> SentAfter(const std::string &log, const std::string &from) {
    std::vector<std::pair<double, int>> sent;
    size_t at = log.find(from);
    if (at == std::string::npos)
        return sent;
    std::istringstream rest(log.substr(at));
    for (std::string entry; std::getline(rest, entry);) {
        double seconds = 0;
        int count = 0;
        if (std::sscanf(entry.c_str(), "%lf TX %d:", &seconds, &count) == 2)
            sent.emplace_back(seconds, count);
    }
    return sent;
}

struct SplitCase {
    const char *name;
    int model;
    const char *option; // CMD=MS
    const char *command;
    const char *reply; // without CR LF
    size_t firstPart;  // bytes sent at once
};

const SplitCase kSplitCases[] = {
    {"Attention", 33, "ON=250", "ON\r\n", "00", 1},
    {"Version", 33, "VR=250", "VR\r\n", "00:1.58", 3},
    {"DeviceQuery", 22, "US=250", "US0\r\n", "00:--,-,-,00,0", 7},
    {"Quorvel11Attention", 11, "RA=250", "RA\r\n", "RA ", 1},
};
} // namespace

class SplitReplyTest : public SimTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitReplyTest, TheRestOfTheReplyComesOnlyAfterTheGap) {
    const SplitCase &c = GetParam();
    const Millis gap(250);
    Launch(c.model, 9600, {"--split-reply", c.option});
    const std::string whole = std::string(c.reply) + "\r\n";
    // A host that wakes late reads both parts at once and sees no gap: such a trial shows
    // nothing and is repeated (every such command is split).
    bool sawGap = false;
    for (int trial = 0; trial < 5 && !sawGap; ++trial) {
        std::vector<TimedRead> reads = ReadTimed(host, c.command);
        std::string got;
        for (const TimedRead &r : reads) {
            // No byte of the rest reaches the host before the gap is over.
            if (got.size() + r.bytes.size() > c.firstPart) {
                EXPECT_GE(r.at.count(), gap.count()) << "trial " << trial;
            }
            got += r.bytes;
        }
        ASSERT_EQ(got, whole);
        sawGap = reads.size() >= 2 && reads[0].bytes == whole.substr(0, c.firstPart) &&
                 reads[0].at < gap;
    }
    EXPECT_TRUE(sawGap) << "the host never read the first part on its own";

    // On the wire: the first part in one write, the rest in a later one, the gap apart. qvsim logs
    // a write just after making it, so the host may hold the rest before its TX line is in.
    std::string log;
    std::vector<std::pair<double, int>> sent;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        log = sim.ReadLog();
        sent = SentAfter(log, "FAULT split reply");
        if (sent.size() >= 2 || std::chrono::steady_clock::now() >= until)
            break;
        poll(nullptr, 0, 10);
    }
    std::string key = std::string(c.command).substr(0, 2);
    EXPECT_NE(log.find("FAULT split reply to " + key +
                       " (number 1): " + std::to_string(c.firstPart) + " of " +
                       std::to_string(whole.size()) + " bytes now, the rest 250 ms later"),
              std::string::npos)
        << log;
    ASSERT_GE(sent.size(), 2u) << log;
    EXPECT_EQ(sent[0].second, static_cast<int>(c.firstPart));
    EXPECT_EQ(sent[1].second, static_cast<int>(whole.size() - c.firstPart));
    EXPECT_GE(sent[1].first - sent[0].first, 0.25);
    EXPECT_NE(log.find("NOTE rest of the split reply to " + key), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Replies, SplitReplyTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimTest, SplitReplyWithACountActsOnThatCommandOnly) {
    Launch(33, 9600, {"--split-reply", "ON=200@2"});
    std::vector<std::vector<TimedRead>> replies;
    for (int i = 0; i < 3; ++i)
        replies.push_back(ReadTimed(host, "ON\r\n"));
    for (const std::vector<TimedRead> &reads : replies) {
        std::string got;
        for (const TimedRead &r : reads)
            got += r.bytes;
        EXPECT_EQ(got, "00\r\n");
    }
    // The second one's rest came no sooner than the gap.
    ASSERT_FALSE(replies[1].empty());
    EXPECT_GE(replies[1].back().at.count(), 200.0);
    // qvsim logs a write after it has made it: wait for the entry of the third reply.
    ASSERT_TRUE(sim.WaitForLog("FAULT split reply to ON (number 2)", 2s));
    std::string log;
    auto deadline = std::chrono::steady_clock::now() + 2s;
    do {
        log = sim.ReadLog();
    } while (SentAfter(log, "NOTE rest of the split").size() < 2 &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_NE(log.find("FAULT split reply to ON (number 2)"), std::string::npos) << log;
    EXPECT_EQ(log.find("FAULT split reply to ON (number 1)"), std::string::npos);
    EXPECT_EQ(log.find("FAULT split reply to ON (number 3)"), std::string::npos);
    // The other two went out whole, each in one write.
    EXPECT_EQ(SentAfter(log, "CMD ON")[0].second, 4);
    std::vector<std::pair<double, int>> afterRest = SentAfter(log, "NOTE rest of the split");
    ASSERT_FALSE(afterRest.empty());
    EXPECT_EQ(afterRest[0].second, 3); // "0\r\n", the rest of the second
    ASSERT_GE(afterRest.size(), 2u);
    EXPECT_EQ(afterRest[1].second, 4); // the third, whole
}

TEST_F(SimTest, SplitReplyOfALongOperationStartsWhenTheOperationEnds) {
    // The erase answers after --busy; its reply is then split; the attention command sent
    // meanwhile is answered after the whole of it.
    Launch(33, 9600, {"--busy", "150", "--split-reply", "ER=200", "--device", "2F,AMD,Am28F256"});
    ASSERT_TRUE(host.Send("ER\r\n"));
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.Write("ON\r\n"));
    std::string first, second;
    ASSERT_TRUE(host.ReadLine(first));
    EXPECT_GE(Millis(std::chrono::steady_clock::now() - sent).count(), 350.0);
    ASSERT_TRUE(host.ReadLine(second));
    EXPECT_EQ(first, "00\r\n");
    EXPECT_EQ(second, "00\r\n");
    // qvsim logs a write after it has made it, so the host may read the bytes before the entry.
    std::string log;
    std::vector<std::pair<double, int>> tx;
    auto deadline = std::chrono::steady_clock::now() + 2s;
    do {
        log = sim.ReadLog();
        tx = SentAfter(log, "CMD ER");
    } while (tx.size() < 2 && std::chrono::steady_clock::now() < deadline);
    ASSERT_GE(tx.size(), 2u) << log;
    EXPECT_EQ(tx[0].second, 1);
    EXPECT_EQ(tx[1].second, 7); // "0\r\n" and the attention reply behind it
    EXPECT_GE(tx[1].first - tx[0].first, 0.2);
    EXPECT_LT(log.find("NOTE done"), log.find("NOTE rest of the split reply to ER"));
}
