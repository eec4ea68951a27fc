// Set-up command texts and the fields read from the programmer's set-up and US replies.
#include <gtest/gtest.h>

#include "devices/setup_replies.h"

// The code goes out as two uppercase hex digits, padded with a zero: 0x0E becomes "0E". The
// maker's name is inserted just as passed, so the space after the first comma in "TS23, AMD" comes
// from the argument and not from the command.
TEST(SetupCommands, Texts) {
    EXPECT_EQ(DeviceSetupCommand(0x23, " AMD", "Am27C256"), "TS23, AMD,Am27C256\r\n");
    EXPECT_EQ(DeviceSetupCommand(0x0E, " FUJITSU", "MBM28C64"), "TS0E, FUJITSU,MBM28C64\r\n");
    // Bytes above 0x7F in a maker's name must reach the command unchanged.
    EXPECT_EQ(DeviceSetupCommand(0xA3, " \x82\x73\x82\x68", "X"), "TSA3, \x82\x73\x82\x68,X\r\n");
    // Empty names still leave both commas in place, so the fields keep their positions.
    EXPECT_EQ(DeviceSetupCommand(0, "", ""), "TS00,,\r\n");
    EXPECT_EQ(Quorvel11SetupCommand(0x0F), "RT0F\r\n");
    EXPECT_EQ(Quorvel11SetupCommand(0x10), "RT10\r\n");
    EXPECT_EQ(ByteOrderCommand(0), "TW0\r\n");
    EXPECT_EQ(ByteOrderCommand(1), "TW1\r\n");
}

// Acceptance needs the two-digit status 00, and whatever follows the colon must be empty or
// exactly five hex digits in either case. A reply of "00" alone is therefore accepted without an
// address, while "00:07FF" is refused outright.
TEST(SetupReplies, DeviceSetupStatusAndLastAddress) {
    struct Case {
        const char *reply;
        int accepted;
        long lastAddress; // -1: no address in the reply
    } cases[] = {
        {"00:07FFF\r\n", 1, 0x7FFF},
        {"00:7FFFF\r\n", 1, 0x7FFFF},
        {"00:01FFF\r\n", 1, 0x1FFF},
        {"00:3ffff\r\n", 1, 0x3FFFF},
        {"00:FFFFF\r\n", 1, 0xFFFFF},
        // The last address is five digits: one lost or doubled on the line is a damaged reply,
        // never a smaller or larger chip.
        {"00:1FFFFF\r\n", 0, -1},
        {"00:07FF\r\n", 0, -1},
        {"00:07FFF,1\r\n", 0, -1},
        {"0:07FFF\r\n", 0, -1}, // a status of one digit is a damaged line
        {"00\r\n", 1, -1},
        {"00:\r\n", 1, -1},
        {"21:07FFF\r\n", 0, -1},
        {"21\r\n", 0, -1},
        {"01:07FFF\r\n", 0, -1},
        {"FF\r\n", 0, -1},
        // Nothing usable came: not an acceptance.
        {"", 0, -1},
        {"\r\n", 0, -1},
        {":07FFF\r\n", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        SetupAnswer a = ParseDeviceSetupReply(c.reply);
        EXPECT_EQ(a.accepted, c.accepted);
        // An address is forbidden only together with acceptance. For "21:07FFF" the parser may
        // return 0x7FFF or nothing, so callers must look at accepted before they use lastAddress.
        if (c.lastAddress < 0)
            EXPECT_FALSE(a.lastAddress && c.accepted);
        else
            EXPECT_EQ(a.lastAddress.value_or(0xDEAD), static_cast<uint32_t>(c.lastAddress));
    }
}

// This reply has no numeric status: acceptance hangs on a capital "OK", and "ok" or "NG" is
// refused. The text before it varies ("RT", "0F:", "12"), and a space or a comma may separate the
// address.
TEST(SetupReplies, Quorvel11SetupOkAndLastAddress) {
    struct Case {
        const char *reply;
        int accepted;
        long lastAddress;
    } cases[] = {
        {"RT OK 07FFF\r\n", 1, 0x7FFF},
        {"0F:OK,01FFF\r\n", 1, 0x1FFF},
        {"12 OK 0FFFF\r\n", 1, 0xFFFF},
        {"RT NG 07FFF\r\n", 0, -1},
        {"RT ok 07FFF\r\n", 0, -1},
        {"", 0, -1},
        {"RT\r\n", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        SetupAnswer a = ParseQuorvel11SetupReply(c.reply);
        EXPECT_EQ(a.accepted, c.accepted);
        // Refused replies are checked for the refusal alone; what lastAddress then holds is left
        // open.
        if (c.lastAddress >= 0) {
            // The fallback 0xDEAD is no address in the table, so a missing address shows up as a
            // plain mismatch.
            EXPECT_EQ(a.lastAddress.value_or(0xDEAD), static_cast<uint32_t>(c.lastAddress));
        }
    }
}

// The fields after the status are code, maker, device name, type number and word flag. Type 00
// reads as "EP", 10 as "EE" and 20 as "FE".
TEST(SetupReplies, RememberedDevice) {
    RememberedDevice d = ParseRememberedDevice("00:23,AMD,Am27C256,00,0\r\n");
    EXPECT_EQ(d.none, 0);
    EXPECT_EQ(d.code, 0x23);
    // The parser puts a space before the maker's name, which is the form DeviceSetupCommand is
    // given in the test above.
    EXPECT_EQ(d.makerName, " AMD");
    EXPECT_EQ(d.deviceName, "Am27C256");
    EXPECT_EQ(d.deviceType, "EP");
    EXPECT_EQ(d.wordDevice, 0);

    d = ParseRememberedDevice("00:A3,HITACHI,HN27C4000,00,1\r\n");
    EXPECT_EQ(d.code, 0xA3);
    EXPECT_EQ(d.wordDevice, 1);

    d = ParseRememberedDevice("00:D1,-,,20,0");
    // A lone dash means no maker, and then the space is not added either: the result is "" and not
    // " ".
    EXPECT_EQ(d.makerName, "");
    // An empty field between commas gives an empty name, which differs from the absent name that a
    // shorter reply gives below.
    EXPECT_EQ(d.deviceName, "");
    EXPECT_EQ(d.deviceType, "FE");

    d = ParseRememberedDevice("00:0E,FUJITSU,MBM28C64,10,0\r\n");
    EXPECT_EQ(d.deviceType, "EE");
    EXPECT_EQ(d.code, 0x0E);

    // An unknown type number leaves the type as it was; missing fields leave theirs.
    d = ParseRememberedDevice("00:23,AMD,Am27C256,30\r\n");
    EXPECT_FALSE(d.deviceType);
    EXPECT_FALSE(d.wordDevice);
    d = ParseRememberedDevice("00:23,AMD\r\n");
    EXPECT_EQ(d.makerName, " AMD");
    EXPECT_FALSE(d.deviceName);

    // Names longer than their holders are cut to 31 characters (the maker's space included).
    d = ParseRememberedDevice("00:23,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,"
                              "abcdefghijklmnopqrstuvwxyz0123456789,00,0\r\n");
    // One space, 26 letters and four digits make 31; the device name below has no space and so
    // keeps a fifth digit.
    EXPECT_EQ(d.makerName, " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(d.deviceName, "abcdefghijklmnopqrstuvwxyz01234");

    // No device is remembered when the code is dashes, missing or a single digit, or when the
    // reply is empty.
    for (const char *none : {"00:-,-,-,00,0\r\n", "00:--\r\n", "00\r\n", "", "00:2"})
        EXPECT_EQ(ParseRememberedDevice(none).none, 1) << none;
}

TEST(SetupReplies, RememberedAddressesAndByteOrder) {
    EXPECT_EQ(ParseRememberedLastAddress("00:7FFFF\r\n"), 0x7FFFFu);
    EXPECT_EQ(ParseRememberedLastAddress("00:01FFF\r\n"), 0x1FFFu);
    EXPECT_FALSE(ParseRememberedLastAddress("00\r\n"));

    RememberedBufferSetting b = ParseRememberedBufferSetting("00:10000,1\r\n");
    EXPECT_EQ(b.bufferStart, 0x10000u);
    EXPECT_EQ(b.wordByteOrder, 1);
    b = ParseRememberedBufferSetting("00:00000,0\r\n");
    EXPECT_EQ(b.bufferStart, 0u);
    EXPECT_EQ(b.wordByteOrder, 0);
    // Without the second field the buffer start is still taken; only the byte order stays unset.
    b = ParseRememberedBufferSetting("00:00100\r\n");
    EXPECT_EQ(b.bufferStart, 0x100u);
    EXPECT_FALSE(b.wordByteOrder);
}
