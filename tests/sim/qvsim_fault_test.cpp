// The fault switches that are not tied to one transfer: silence after N commands, forced error
// replies, and pacing at the line's byte rate.
#include "tests/sim/sim_fixture.h"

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
    Launch(33, 9600, {"--device", "23,AMD,Am27C256", "--error", "WT=11,01234,5A,00@1", "--error",
                      "ER=16", "--error", "TS=21"});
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
