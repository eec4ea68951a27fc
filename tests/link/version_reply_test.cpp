// The forms of the attention, version and model replies, and the COMMPORT button choice.
#include <gtest/gtest.h>

#include <climits>

#include "link/commport_choice.h"
#include "link/commport_ids.h"
#include "link/version_reply.h"

namespace {
TEST(AttentionReply, ModelDecidesTheExpectedLine) {
    struct Case {
        int model;
        const char *line;
        bool ok;
    } cases[] = {
        {22, "00\r\n", true},     {33, "00\r\n", true},    {0, "00\r\n", true},
        {22, "00:12\r\n", false}, {22, "01\r\n", false},   {22, "00\n", false},
        {11, "RA \r\n", true},    {11, "RA\r\n", false},   {11, "00\r\n", false},
        {22, "RA \r\n", false},   {11, "RA \r\nXX", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.ok, IsAttentionReply(c.model, c.line)) << c.model << " " << c.line;
}

TEST(VersionLine, TextAfterTheColonUpToTheFirstCr) {
    struct Case {
        const char *line;
        bool ok;
        const char *version;
    } cases[] = {
        {"00:1.58\r\n", true, "1.58"},
        {"00:\r\r2.01\r\n", true, "2.01"},
        {"00:1.58", true, "1.58"},
        {"00:\r\n", true, "\n"}, // only CRs are skipped; the LF is what is left
        {"00:\r", false, ""},
        {"01:1.58\r\n", false, ""},
        {"0:1.58\r\n", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        std::string version = "unchanged";
        EXPECT_EQ(c.ok, ParseVersionLine(c.line, version)) << c.line;
        if (c.ok)
            EXPECT_EQ(c.version, version) << c.line;
        else
            EXPECT_EQ("unchanged", version) << c.line;
    }
}

TEST(ModelReply, FirstFieldBeginningWith00IsAQuorvel33) {
    struct Case {
        const char *line;
        int model;
    } cases[] = {
        {"00:33\r\n", 33}, {"00\r\n", 33}, {"::00:1\r\n", 33}, {"001\r\n", 33}, {"FF\r\n", 22},
        {"01:00\r\n", 22}, {"\r\n", 22},   {"0\r\n", 22},      {"", 0},         {":::", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.model, ModelFromModelReply(c.line)) << c.line;
}

TEST(VersionLine11, VersionFollowsVerAndOneSeparator) {
    struct Case {
        const char *line;
        bool ok;
        const char *version; // "-" when left unchanged
    } cases[] = {
        {"QV11 ver 1.02\r\n", true, "1.02"},
        {"QV11 ver:1.10\r\n", true, "1.10"},
        {"vvQV ver 1.02\r\n", true, "1.02"},
        {" rom 1.00\r\n", true, "-"},
        {"Quorvel-11 ver 1.02\r\n", true, "-"}, // the first 'v' is in the name
        {"QV11 VER 1.02\r\n", false, "-"},
        {"v\r\n", false, "-"},
        {"ab v\r\n", false, "-"},
        {"vvvv", false, "-"},
    };
    for (const Case &c : cases) {
        std::string version = "-";
        EXPECT_EQ(c.ok, ParseVersionLine11(c.line, version)) << c.line;
        EXPECT_EQ(c.version, version) << c.line;
    }
}

TEST(VersionLine11, EndLineHasRFirstAndEFourth) {
    EXPECT_TRUE(IsVersionEndLine11("RT E\r\n"));
    EXPECT_TRUE(IsVersionEndLine11("RomEnd\r\n"));
    EXPECT_FALSE(IsVersionEndLine11("rT E\r\n"));
    EXPECT_FALSE(IsVersionEndLine11("R\r\n"));
    EXPECT_FALSE(IsVersionEndLine11(""));
}

TEST(VersionHundredths, LeadingDecimalNumberInWholeHundredths) {
    struct Case {
        const char *text;
        int hundredths;
    } cases[] = {
        {"1.58", 158},
        {"2.0b", 200},
        {"-.--", 0},
        {"", 0},
        {" 1\r", 100},
        {"1.", 100},
        {".5", 50},
        {"+1.35", 135},
        {"01.07", 107},
        // Digits past the hundredths never lift a version over a gate: 1.5799999999 is below
        // 1.58 (a float would have made it 1.58).
        {"1.5799999999", 157},
        {"1.3699", 136},
        {"1.580000", 158},
        // Below zero the cut goes down too, so that comparisons with a gate stay exact.
        {"-1.505", -151},
        {"-1.50", -150},
        {"1e2", 100}, // no exponents: a version is digits and a point
        {"9999999999999999999", INT_MAX},
        {"-9999999999999999999", INT_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.hundredths, VersionHundredths(c.text));
    }
}

TEST(CommPortChoice, FourthCharacterPreselects) {
    struct Case {
        const char *name;
        int button;
    } cases[] = {
        {"COM1", 100}, {"COM2", 101}, {"COM3", 102},       {"COM4", 103}, {"COM5", 104},
        {"COM6", 105}, {"", 105},     {"COM10", 100},      {"COM", 105},  {"\\\\.\\COM36", 105},
        {"com3", 102}, {"COM0", 105}, {"/dev/ttyS1", 105},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.button, CommPortButtonFor(c.name)) << c.name;
}

TEST(CommPortChoice, ButtonsGiveTheirPortNames) {
    EXPECT_EQ("COM1", CommPortNameFor(100));
    EXPECT_EQ("COM5", CommPortNameFor(104));
    // The sixth button is labelled COM6 but opens port 36 through the device namespace.
    EXPECT_EQ(std::string("\\\\.\\COM36"), CommPortNameFor(105));
    EXPECT_EQ(9u, CommPortNameFor(105).size());
    EXPECT_EQ("", CommPortNameFor(111));
}

TEST(CommPortChoice, AnOtherPortIsShownAsItselfNotAsTheButtonItsFourthCharacterPicks) {
    struct Case {
        const char *name;
        int choice;
    } cases[] = {
        {"COM1", IDC_COMMPORT_COM1},
        {"com3", IDC_COMMPORT_COM3},
        {"COM5", IDC_COMMPORT_COM5},
        {"\\\\.\\COM36", IDC_COMMPORT_COM6},
        {"", IDC_COMMPORT_COM6},
        // The fourth character alone would preselect COM1 here, and OK would move the user
        // from COM12 to COM1.
        {"COM12", IDC_COMMPORT_OTHER},
        {"COM6", IDC_COMMPORT_OTHER},
        {"\\\\.\\COM12", IDC_COMMPORT_OTHER},
        {"/dev/ttyUSB0", IDC_COMMPORT_OTHER},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.choice, CommPortOpeningChoice(c.name)) << c.name;
}

TEST(CommPortChoice, ATypedPortIsTrimmedAndABareComNameCapitalised) {
    struct Case {
        const char *typed;
        const char *name;
    } cases[] = {
        {"COM12", "COM12"},
        {" com23 ", "COM23"},
        {"Com7", "COM7"},
        {"\\\\.\\com12", "\\\\.\\com12"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"   ", ""},
        {"", ""},
        {"comx", "comx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.name, TypedPortName(c.typed)) << "[" << c.typed << "]";
}
} // namespace
