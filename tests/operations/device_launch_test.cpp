// The device commands from the main window's point of view: which checks stop them, in which
// order the user meets the boxes and the range dialog, and that every way out leaves the main
// window enabled. The programmer is a scripted port.
#include <gtest/gtest.h>

#include <map>

#include "devices/device_selection.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "operations/launch/device_launch.h"
#include "operations/launch/launch_plan.h"
#include "operations/frame/operation.h"
#include "tests/link/fake_port.h"
#include "tests/operations/inline_host.h"
#include "tests/support/process_state.h"

namespace {
using Events = std::vector<std::string>;
// Boxes are compared as exact strings, so the leading space, the capitals and the closing newline
// are part of what the tests pin down.
const std::string Message20 = " Use Device Isn't Set Up\n";
const std::string Message21 = "Erase EPROM By The Ultraviolet Rays.\n";
const std::string Message903 = "Practice is stopped.\n Because Communication can't be confirmed.\n";

class DeviceLaunch : public testing::Test {
protected:
    RecordingUi ui;
    InlineHost host;
    // Borrowed: SetUp gives ownership to the link, so this is good only while the link keeps the
    // port. The test that makes the link reconnect does not read it afterwards.
    FakePort *port = nullptr;
    // Replies by the command's first two characters; a command not listed gets no reply.
    std::map<std::string, std::string> replies;

    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
        host.ui = &ui;
        host.rangeAnswer = 1;
        DeviceSelection.Selected = 1;
        DeviceSelection.DeviceType = "EE";
        DeviceSelection.DeviceCode = 0x0E;
        DeviceSelection.MakerName = " ATMEL";
        DeviceSelection.DeviceName = "AT28C64";
        LinkConfirmed = 1;
        // What the probe found, and what the attention check before an operation reads again.
        ProgrammerModel = 22;
        RomVersion = "1.37";
        SetReplyWaitLimit(500);
        auto owned = std::make_unique<FakePort>();
        port = owned.get();
        port->respond = [this](FakePort &p, const std::string &command) {
            auto it = replies.find(command.substr(0, 2));
            if (it != replies.end())
                p.Queue(it->second);
        };
        AttachLinkPort(std::move(owned));
        replies = {{"TS", "00:01FFF\r\n"}, {"BS", "00\r\n"}, {"TW", "00\r\n"},
                   {"A0", "00\r\n"},       {"BL", "00\r\n"}, {"ON", "00\r\n"},
                   {"VR", "00:1.37\r\n"},  {"33", "22\r\n"}, {"ER", "00\r\n"}};
    }
    void TearDown() override {
        CloseProgrammerPort();
        SetReplyWaitLimit(0);
        SetUi(nullptr);
        LinkConfirmed = 0;
    }
    int Run(int command) { return RunDeviceCommand(nullptr, command, host); }
    std::vector<std::string> Commands() const {
        std::vector<std::string> sent;
        for (const std::string &w : port->writes)
            sent.push_back(w);
        return sent;
    }
};

TEST_F(DeviceLaunch, NoDeviceBeepsAndShowsMessage20BeforeAnythingElse) {
    DeviceSelection.Selected = 0;
    // With the link unconfirmed as well, two checks could stop the command; the events show that
    // the device check wins.
    LinkConfirmed = 0;
    // 41 is the blank check and 50 the erase; 42 to 45 are the ones that open the range dialog.
    for (int command : {41, 42, 43, 44, 45, 50}) {
        SCOPED_TRACE(command);
        ui.Clear();
        EXPECT_EQ(0, Run(command));
        EXPECT_EQ((Events{"beep", "box: " + Message20}), ui.Course());
        EXPECT_EQ(OperationOutcome::Refused, LastOperation.outcome);
    }
    EXPECT_TRUE(port->writes.empty());
}

TEST_F(DeviceLaunch, LinkCheckComesBeforeOrAfterTheRangeDialogByCommand) {
    // No link, and no port to be had: the connection fails without messages of its own here.
    LinkConfirmed = 0;
    struct Case {
        int command;
        Events events;
    };
    // With a good link, 44 and 45 open the dialog too, so its absence here shows that they check
    // the link first. 42 and 43 ask for the range and then find the link missing.
    const Case cases[] = {
        {42, {"range dialog", "repaint", "box: " + Message903}},
        {43, {"range dialog", "repaint", "box: " + Message903}},
        {44, {"box: " + Message903}},
        {45, {"box: " + Message903}},
        {50, {"box: " + Message903}},
        {41, {}}, // the blank check stops without a message
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ui.Clear();
        EXPECT_EQ(0, Run(c.command));
        EXPECT_EQ(c.events, ui.Course());
        // Still unconfirmed, so the next case starts from the same state without a reset.
        EXPECT_EQ(0, LinkConfirmed);
        EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
    }
}

TEST_F(DeviceLaunch, CancelledRangeDialogStartsNothing) {
    host.rangeAnswer = 0;
    for (int command : {42, 43, 44, 45}) {
        SCOPED_TRACE(command);
        ui.Clear();
        OperationKind = -1;
        EXPECT_EQ(0, Run(command));
        EXPECT_EQ((Events{"range dialog"}), ui.Course());
        EXPECT_TRUE(ui.MainEnabled());
        // The kind was set for the dialog's title and stays.
        EXPECT_EQ(PlanLaunch(command, 22, 0).operationKind, OperationKind);
    }
    EXPECT_TRUE(port->writes.empty());
}

TEST_F(DeviceLaunch, EraseRefusesAnEpromWithoutTouchingTheLink) {
    DeviceSelection.DeviceType = "EP";
    // Had the link been checked first, message 903 would appear in place of message 21.
    LinkConfirmed = 0;
    EXPECT_EQ(0, Run(50));
    EXPECT_EQ((Events{"beep", "box: " + Message21}), ui.Course());
    EXPECT_TRUE(port->writes.empty());
}

TEST_F(DeviceLaunch, EraseOkAndError) {
    struct Case {
        std::string reply;
        std::string box;
        OperationOutcome outcome;
    };
    const Case cases[] = {
        {"00\r\n", "Erase OK\n", OperationOutcome::Succeeded},
        {"00:\r\n", "Erase OK\n", OperationOutcome::Succeeded},
        // A command error is the programmer's refusal of what came over the line, not of the chip.
        {"22\r\n", "Erase Error\r\n", OperationOutcome::LinkFault},
        {"15\r\n", "Erase Error\r\n", OperationOutcome::ChipFault},
        // A line without its status was damaged: the chip may well be erased.
        {"\r\n", GarbledReplyMessage, OperationOutcome::LinkFault},
        {"0\r\n", GarbledReplyMessage, OperationOutcome::LinkFault},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // A link fault leaves the link in doubt: each case starts from a confirmed link.
        TearDown();
        SetUp();
        ui.Clear();
        replies["ER"] = c.reply;
        EXPECT_EQ(1, Run(50));
        EXPECT_EQ((Events{"open Erase Now", "repaint", "disable", "start worker", "close progress",
                          "enable", "box: " + c.box}),
                  ui.Course());
        EXPECT_EQ((std::vector<std::string>{"ON\r\n", "VR\r\n", "33\r\n", "ER\r\n"}), Commands());
        EXPECT_EQ(c.outcome, LastOperation.outcome);
        EXPECT_EQ(1, DeviceSelection.Selected);
    }
}

TEST_F(DeviceLaunch, EraseStopsBeforeItsProgressWhenTheLinkIsNotReconfirmed) {
    replies["ON"] = "22\r\n";
    EXPECT_EQ(0, Run(50));
    EXPECT_EQ((Events{"box: Confirm communication with Quorvel."}), ui.Course());
    EXPECT_EQ((std::vector<std::string>{"ON\r\n"}), Commands());
}

TEST_F(DeviceLaunch, EraseCutOffByThePortIsNoSuccess) {
    replies["ER"] = "";
    // The capture copies the old responder before the assignment replaces it, so ON, VR and 33 are
    // still answered.
    port->respond = [&, inner = port->respond](FakePort &p, const std::string &command) {
        inner(p, command);
        if (command == "ER\r\n") {
            // Half of a "00" status arrives before the port fails, and it must not pass for
            // success.
            p.Queue("0");
            p.QueueError();
        }
    };
    EXPECT_EQ(1, Run(50));
    // This box appears while the progress window is still open, unlike the erase's result boxes.
    EXPECT_EQ((Events{"open Erase Now", "repaint", "disable", "start worker",
                      "box: Don't Communication.", "close progress", "enable"}),
              ui.Course());
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
    EXPECT_TRUE(ui.MainEnabled());
}

// Only a failed port refuses a command: the user hears of the port, once, rather than nothing.
TEST_F(DeviceLaunch, EraseCommandThatCannotBeSentSaysThePortFailed) {
    port->respond = [&, inner = port->respond](FakePort &p, const std::string &command) {
        inner(p, command);
        if (command == "33\r\n")
            p.failWrites = true;
    };
    EXPECT_EQ(1, Run(50));
    EXPECT_EQ((Events{"open Erase Now", "repaint", "disable", "start worker", "close progress",
                      "enable", "box: Don't Communication."}),
              ui.Course());
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
}

TEST_F(DeviceLaunch, BlankCheckSendsTheDeviceThenChecksFromStartToTheDevicesEnd) {
    OperationRange.DeviceStart = 0x10;
    OperationRange.DeviceEnd = 0xFF; // a user's end: the set-up puts the device's end back
    EXPECT_EQ(1, Run(41));
    // The first "disable" comes from the command itself, the second from
    // InlineHost::StartOperation; a single "enable" undoes both.
    EXPECT_EQ((Events{"disable", "open Blank Check Now...", "repaint", "disable", "start worker",
                      "lock", "close progress", "box: Blank Check OK", "enable", "unlock"}),
              ui.Course());
    // The start 0x10 is kept and the end 0xFF gives way to the 1FFF from the TS reply, giving
    // "BL10,1FFF". A0 goes out before the check and again to close.
    EXPECT_EQ((std::vector<std::string>{"TS0E, ATMEL,AT28C64\r\n", "BS0\r\n", "TW0\r\n", "A0\r\n",
                                        "BL10,1FFF\r\n", "A0\r\n"}),
              Commands());
    EXPECT_EQ(KindBlankCheck, OperationKind);
    EXPECT_EQ(0, ui.LocksHeld());
}

TEST_F(DeviceLaunch, Quorvel11BlankIsBelievedWhenTheSameCheckFindsItTwice) {
    // "RB OK" names no range: a command damaged into another blank range would answer alike.
    ProgrammerModel = 11;
    DeviceSelection.DeviceCode = 0x07;
    replies = {{"RT", "RT OK CODE=07 END=07FFF\r\n"}, {"RB", "RB OK\r\n"}};
    EXPECT_EQ(1, Run(41));
    EXPECT_EQ((std::vector<std::string>{"RT07\r\n", "RB 0,7FFF\r\n", "RB 0,7FFF\r\n"}),
              Commands());
    EXPECT_EQ((std::vector<std::string>{"Blank Check OK"}), ui.BoxTexts());
    EXPECT_TRUE(ui.MainEnabled());
}

TEST_F(DeviceLaunch, BlankCheckRefusedSetUpClearsTheSelection) {
    replies["TS"] = "21\r\n";
    EXPECT_EQ(0, Run(41));
    EXPECT_EQ(0, DeviceSelection.Selected);
    // No "disable" is seen, because the device set-up is exchanged before the main window is
    // disabled.
    EXPECT_EQ((Events{"box: Your Quorvel Can't Use This Device Now.\nChoose a device again.",
                      "status 0: Please Select Device."}),
              ui.Course());
}

TEST_F(DeviceLaunch, BlankCheckEndsWhenTheBankSelectGoesUnanswered) {
    // Both bank selects now go unanswered, yet the user sees one timeout box, not two.
    replies.erase("A0");
    EXPECT_EQ(1, Run(41));
    EXPECT_EQ((Events{"disable", "open Blank Check Now...", "repaint", "disable", "start worker",
                      "lock", "box: " + std::string(QuickReplyTimeoutMessage), "close progress",
                      "enable", "unlock"}),
              ui.Course());
    // No check was asked for; the closing bank select still goes.
    EXPECT_EQ((std::vector<std::string>{"TS0E, ATMEL,AT28C64\r\n", "BS0\r\n", "TW0\r\n", "A0\r\n",
                                        "A0\r\n"}),
              Commands());
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
}

TEST_F(DeviceLaunch, BlankCheckWithoutAStatusIsNotBlank) {
    replies["BL"] = "\r\n";
    EXPECT_EQ(1, Run(41));
    EXPECT_EQ(
        (Events{"disable", "open Blank Check Now...", "repaint", "disable", "start worker", "lock",
                "close progress", "box: " + std::string(GarbledReplyMessage), "enable", "unlock"}),
        ui.Course());
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
}
} // namespace
