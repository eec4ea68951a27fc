// Device set-up as the programmer answers it: TS and RT with the last address, the US queries of
// the remembered device, BS0 and TW, refusals by firmware, by model and by the fault switch.
#include "tests/sim/sim_fixture.h"

// The command carries its CR LF because it is sent as it stands; the reply is without one, as
// Exchange returns it.
struct SetupCase {
    int model;
    const char *firmware;
    const char *command;
    const char *reply;
};

// The first four characters hold the command and the device code, such as TS23, and leave the line
// ending out of the printed case.
void PrintTo(const SetupCase &c, std::ostream *os) {
    *os << c.model << " " << c.firmware << " " << std::string(c.command, 4);
}

class SimSetupTest : public SimTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SimSetupTest, DeviceSetupReply) {
    const SetupCase c = GetParam();
    Launch(c.model, 9600, {"--firmware", c.firmware});
    EXPECT_EQ(host.Exchange(c.command), c.reply);
}

// The last address counts words on 16-bit devices: the Am27C1024 has 128 KB but ends at 0FFFF.
// Neighbouring firmware versions pin down where a code becomes known: on the Quorvel-22, 4E is
// refused by 1.36 and taken by 1.37, and 4B changes between 1.34 and 1.35. An unknown code answers
// 21, a TS without maker and name 20, and the Quorvel-11 says NG in its own form.
INSTANTIATE_TEST_SUITE_P(
    Codes, SimSetupTest,
    ::testing::Values(SetupCase{33, "1.58", "TS23, AMD,Am27C256\r\n", "00:07FFF"},
                      SetupCase{33, "1.58", "TS00, FUJITSU,MBM2732A\r\n", "00:00FFF"},
                      SetupCase{33, "1.58", "TS4F, Intel,28F010\r\n", "00:1FFFF"},
                      SetupCase{33, "1.58", "TS82, AMD,Am27C1024\r\n", "00:0FFFF"},
                      SetupCase{33, "1.58", "TSA3, HITACHI,HN27C4096\r\n", "00:3FFFF"},
                      SetupCase{33, "1.58", "TSB0, NEC,uPD27C8000\r\n", "00:7FFFF"},
                      SetupCase{33, "1.58", "TSC0, SGS-THOMSON,M27C160\r\n", "00:FFFFF"},
                      SetupCase{33, "1.58", "TSD2, Others,AT29C020\r\n", "00:3FFFF"},
                      SetupCase{33, "1.57", "TSD1, Others,AT29C010\r\n", "21"},
                      SetupCase{33, "1.57", "TS4B, AMD,Am29F010\r\n", "21"},
                      SetupCase{33, "1.58", "TSE7, X,Y\r\n", "21"},
                      SetupCase{22, "1.37", "TSB0, NEC,uPD27C8000\r\n", "21"},
                      SetupCase{22, "1.36", "TS4E, HITACHI,HN58C1001P\r\n", "21"},
                      SetupCase{22, "1.37", "TS4E, HITACHI,HN58C1001P\r\n", "00:1FFFF"},
                      SetupCase{22, "1.34", "TS4B, AMD,Am29F010\r\n", "21"},
                      SetupCase{22, "1.35", "TS4B, AMD,Am29F010\r\n", "00:1FFFF"},
                      SetupCase{33, "1.58", "TS23\r\n", "20"},
                      SetupCase{11, "1.02", "RT08\r\n", "RT OK CODE=08 END=07FFF"},
                      SetupCase{11, "1.02", "RT00\r\n", "RT OK CODE=00 END=00FFF"},
                      SetupCase{11, "1.02", "RT10\r\n", "RT OK CODE=10 END=1FFFF"},
                      SetupCase{11, "1.02", "RT12\r\n", "RT NG CODE=12"}));

TEST_F(SimTest, Quorvel11SetupReplyCarriesOkAndTheLastAddressWhereTheHostReadsThem) {
    Launch(11, 9600);
    host.Send("RT09\r\n");
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    // Stops the test on a short line, where the substr calls below could start out of range and
    // throw.
    ASSERT_GE(line.size(), 9u);
    EXPECT_EQ(line.substr(3, 2), "OK");
    // Counted from the end of the line: five address digits and the CR LF make seven characters.
    EXPECT_EQ(line.substr(line.size() - 7), "0FFFF\r\n");
}

TEST_F(SimTest, TheUsQueriesReportTheDeviceAsTheHostSetItUp) {
    Launch(33, 9600);
    // Before any set-up the code field holds dashes, so the first one right after "00:" is enough
    // to tell that no device is remembered.
    EXPECT_EQ(host.Exchange("US0\r\n").substr(0, 4), "00:-");
    struct Case {
        const char *setup;
        const char *us0;
        const char *us1;
    };
    // All cases run in one session, so each set-up must fully replace the device before it. US0
    // gives the maker without the blank that TS has after the comma.
    for (Case c : {Case{"TS23, AMD,Am27C256\r\n", "00:23,AMD,Am27C256,00,0", "00:07FFF"},
                   Case{"TS2E, HITACHI,HN58C256\r\n", "00:2E,HITACHI,HN58C256,10,0", "00:07FFF"},
                   Case{"TS4F, Intel,28F010\r\n", "00:4F,Intel,28F010,20,0", "00:1FFFF"},
                   Case{"TSA3, MX,MX27C4096\r\n", "00:A3,MX,MX27C4096,00,1", "00:3FFFF"},
                   Case{"TSD1, Others,AT29C010\r\n", "00:D1,Others,AT29C010,20,0", "00:1FFFF"}}) {
        SCOPED_TRACE(c.setup);
        // Only the accepting prefix is checked here; the address itself is compared through US1
        // below.
        ASSERT_EQ(host.Exchange(c.setup).substr(0, 3), "00:");
        EXPECT_EQ(host.Exchange("US0\r\n"), c.us0);
        EXPECT_EQ(host.Exchange("US1\r\n"), c.us1);
    }
    EXPECT_EQ(host.Exchange("BS0\r\n"), "00");
    EXPECT_EQ(host.Exchange("TW1\r\n"), "00");
    // The last field follows the latest TW: 1 after TW1, and 0 again after TW0.
    EXPECT_EQ(host.Exchange("US2\r\n"), "00:00000,1");
    EXPECT_EQ(host.Exchange("TW0\r\n"), "00");
    EXPECT_EQ(host.Exchange("US2\r\n"), "00:00000,0");
}

// The maker's name is four bytes, two for each full-width letter, and must come back byte for
// byte, with no conversion to another encoding. It is tried by both routes, the --device option
// and a TS command, and US0 must read the same after either.
TEST_F(SimTest, TheRememberedDeviceKeepsTheCodePage932MakerBytes) {
    // " ＴＩ" as the Quorvel-22 catalogue spells it: a blank and two full-width letters.
    const std::string maker = "\x82\x73\x82\x68";
    Launch(22, 9600, {"--device", "14," + maker + ",TMS27C128"});
    EXPECT_EQ(host.Exchange("US0\r\n"), "00:14," + maker + ",TMS27C128,00,0");
    EXPECT_EQ(host.Exchange("US1\r\n"), "00:03FFF");
    // The host sends the maker with its leading blank; it is not stored twice.
    EXPECT_EQ(host.Exchange("TS14, " + maker + ",TMS27C128\r\n"), "00:03FFF");
    EXPECT_EQ(host.Exchange("US0\r\n"), "00:14," + maker + ",TMS27C128,00,0");
}

// Starts with device 23 remembered, so the dashes after the refusal show that a failed TS drops
// the earlier device instead of keeping it. Setting up 23 again then works, which shows that the
// fault is tied to code 31.
TEST_F(SimTest, TheRefusalFaultRefusesOnlyTheGivenCodeAndForgetsTheDevice) {
    Launch(33, 9600, {"--device", "23,AMD,Am27C256", "--refuse-device", "31"});
    EXPECT_EQ(host.Exchange("TS31, AMD,Am27C512\r\n"), "21");
    EXPECT_EQ(host.Exchange("US0\r\n").substr(0, 4), "00:-");
    EXPECT_EQ(host.Exchange("TS23, AMD,Am27C256\r\n"), "00:07FFF");
    EXPECT_TRUE(sim.WaitForLog("FAULT device 31 refused", std::chrono::seconds(2)));
}

// RT08 is accepted by this model without the fault, as the table above has it. The refusal must
// come as NG at the fourth character, where OK would stand, and not as the code 21 of the other
// models.
TEST_F(SimTest, RefuseAllAppliesToTheQuorvel11Too) {
    Launch(11, 9600, {"--refuse-device", "all"});
    EXPECT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "NG");
}
