// The fault switches that are not tied to one transfer: silence after N commands, forced error
// replies, and pacing at the line's byte rate.
#include "tests/sim/sim_fixture.h"

#include <regex>
#include <sstream>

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
