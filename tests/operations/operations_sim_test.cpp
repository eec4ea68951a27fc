// The blank check and the erase over a real pseudo-terminal against the programmer simulator, for
// every model: the commands on the wire, each outcome the user sees, and a programmer that falls
// silent. Workers run inline, as the command-line tool runs them.
#include <gtest/gtest.h>

#include <sstream>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "operations/device_launch.h"
#include "operations/operation.h"
#include "tests/operations/operations_ui.h"
#include "tests/sim/sim_process.h"

namespace {
using namespace std::chrono_literals;
using Commands = std::vector<std::string>;
using Events = std::vector<std::string>;

std::string ChosenPath;
int ChooseSimPort(WindowRef, std::string &name) {
    name = ChosenPath;
    return 1;
}

struct Device {
    uint8_t code;
    const char *maker;
    const char *name;
    const char *type;
    int wordDevice;
};
const Device Am27C256{0x23, " AMD", "Am27C256", "EP", 0};
const Device At28C64{0x0E, " ATMEL", "AT28C64", "EE", 0};
const Device Hn27C4000{0xA3, " HITACHI", "HN27C4000", "EP", 1};
const Device BankedB0{0xB0, " FUJITSU", "MBM27C800", "EP", 1};
const Device BankedC0{0xC0, " FUJITSU", "MBM27C160", "EP", 1};
const Device Quorvel11Chip{0x07, " AMD", "Am27C256", "EP", 0};

class OperationsOverSim : public testing::Test {
protected:
    SimProcess sim;
    OperationsUi ui;
    std::size_t logMark = 0;

    void SetUp() override {
        SetUi(&ui);
        InlineHost::ui = &ui;
        InlineHost::rangeAnswer = 1;
        SetPortChooser(ChooseSimPort);
        // The long waits of these tests end in seconds; the quick ones are shorter still.
        SetReplyWaitLimit(1500);
        DeviceSelection = DeviceSelectionState{};
        OperationRange = OperationRangeState{};
        ProgrammerModel = 22;
        CommSpeed = 9600;
        LinkConfirmed = 0;
        HighSpeedMode = 0;
    }
    void TearDown() override {
        CloseProgrammerPort();
        sim.Stop();
        SetPortChooser(nullptr);
        SetReplyWaitLimit(0);
        SetUi(nullptr);
        LinkConfirmed = 0;
    }
    // Starts the simulator, connects to it and sends it `device`, as Device Select does before
    // the command.
    void Attach(int model, const Device &device, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--model", std::to_string(model)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.Start(args, SimTempPath("operations.log"))) << sim.Error();
        ChosenPath = sim.TerminalPath();
        LinkConfirmed = ConnectProgrammer(nullptr);
        ASSERT_EQ(1, LinkConfirmed);
        ASSERT_EQ(model, ProgrammerModel);
        DeviceSelection.Selected = 1;
        DeviceSelection.DeviceCode = device.code;
        DeviceSelection.MakerName = device.maker;
        DeviceSelection.DeviceName = device.name;
        DeviceSelection.DeviceType = device.type;
        DeviceSelection.WordDevice = device.wordDevice;
        ASSERT_EQ(1, SendDeviceSetup(nullptr));
        ui.ClearCourse();
        logMark = sim.ReadLog().size();
    }
    int Run(int command) { return RunDeviceCommand(nullptr, command, InlineHost::Host()); }
    // The command lines the simulator took since Attach, as its wire log decodes them.
    Commands Taken() {
        std::istringstream log(sim.ReadLog().substr(logMark));
        Commands taken;
        std::string time, tag, text;
        while (log >> time >> tag && std::getline(log, text))
            if (tag == "CMD")
                taken.push_back(text.substr(1));
        return taken;
    }
    // Waits for the simulator to have logged the last command the host sent.
    void SettleOn(const std::string &lastCommand) {
        ASSERT_TRUE(sim.WaitForLog("CMD " + lastCommand, 3s)) << sim.ReadLog();
    }
    void ExpectEndedWithMainWindowBack() {
        EXPECT_TRUE(ui.MainEnabled());
        EXPECT_EQ(0, ui.LocksHeld());
        EXPECT_TRUE(ui.Has("close progress"));
    }
};

struct BlankCase {
    const char *name;
    int model;
    Device device;
    std::vector<std::string> simOptions;
    uint32_t deviceStart;
    Commands wire; // after the device set-up
    std::string box;
    OperationOutcome outcome;
};

TEST_F(OperationsOverSim, BlankCheckEveryModelAndOutcome) {
    const std::string ok = "Blank Check OK";
    const BlankCase cases[] = {
        {"Quorvel-11 blank",
         11,
         Quorvel11Chip,
         {},
         0,
         {"RB 0,7FFF"},
         ok,
         OperationOutcome::Succeeded},
        {"Quorvel-11 not blank",
         11,
         Quorvel11Chip,
         {"--not-blank", "1234=5A"},
         0,
         {"RB 0,7FFF"},
         "Blank Check Error\nAddress:    00001234\nData:     005A",
         OperationOutcome::ChipFault},
        {"Quorvel-11 address out of range",
         11,
         Quorvel11Chip,
         {"--error", "RB=NG,address,over"},
         0x100,
         {"RB 100,7FFF"},
         "Address Error",
         OperationOutcome::Refused},
        {"Quorvel-22 byte device blank",
         22,
         Am27C256,
         {},
         0,
         {"A0", "BL0,7FFF", "A0"},
         ok,
         OperationOutcome::Succeeded},
        {"Quorvel-22 byte device not blank",
         22,
         Am27C256,
         {"--not-blank", "100"},
         0x10,
         {"A0", "BL10,7FFF", "A0"},
         "Blank Check Error\nAddress:    00000100\nData:     0000",
         OperationOutcome::ChipFault},
        {"Quorvel-33 word device not blank",
         33,
         Hn27C4000,
         {"--not-blank", "3FFFF=1234"},
         0,
         {"A0", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    0003FFFF\nData:     1234",
         OperationOutcome::ChipFault},
        {"Quorvel-33 0xB0 blank",
         33,
         BankedB0,
         {},
         0,
         {"A0", "BL0,3FFFF", "A1", "BL0,3FFFF", "A0"},
         ok,
         OperationOutcome::Succeeded},
        {"Quorvel-33 0xC0 blank, taking its time",
         33,
         BankedC0,
         {"--busy", "200"},
         0,
         {"A0", "BL0,3FFFF", "A1", "BL0,3FFFF", "A2", "BL0,3FFFF", "A3", "BL0,3FFFF", "A0"},
         ok,
         OperationOutcome::Succeeded},
        {"Quorvel-33 0xC0 third bank not blank",
         33,
         BankedC0,
         {"--not-blank", "80010=FFFE"},
         0,
         {"A0", "BL0,3FFFF", "A1", "BL0,3FFFF", "A2", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    00100010\nData:     FFFE",
         OperationOutcome::ChipFault},
    };
    for (const BlankCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Attach(c.model, c.device, c.simOptions);
        OperationRange.DeviceStart = c.deviceStart;
        OperationRange.DeviceEnd = 0xFF; // the set-up puts the device's own end back
        ASSERT_EQ(1, Run(41));
        SettleOn(c.wire.back());
        Commands taken = Taken();
        ASSERT_GE(taken.size(), c.wire.size()) << sim.ReadLog();
        // The set-up first (RT on a Quorvel-11, TS BS TW on the others), then the check.
        EXPECT_EQ(c.model == 11 ? 1u : 3u, taken.size() - c.wire.size());
        EXPECT_EQ(c.wire, Commands(taken.end() - c.wire.size(), taken.end())) << sim.ReadLog();
        EXPECT_EQ((std::vector<std::string>{c.box}), ui.BoxTexts());
        EXPECT_EQ(c.outcome, LastOperation.outcome);
        ExpectEndedWithMainWindowBack();
        TearDown();
    }
}

TEST_F(OperationsOverSim, BlankCheckRecordsWhereTheChipIsNotBlank) {
    Attach(33, BankedC0, {"--not-blank", "80010=FFFE"});
    ASSERT_EQ(1, Run(41));
    EXPECT_TRUE(LastOperation.hasAddress);
    EXPECT_EQ(0x100010u, LastOperation.address);
    EXPECT_EQ(0xFFFEu, LastOperation.data);
}

TEST_F(OperationsOverSim, ProgrammerFallingSilentEndsEveryOperationWithTheMainWindowBack) {
    struct Case {
        const char *name;
        int model;
        Device device;
        int command;
        std::string silentAfter; // commands answered, counted from the start of the simulator
        std::string lastSent;
        std::string linkBox;  // what the link says
        std::string finalBox; // what the operation says after it, if anything
    };
    // The probe of a Quorvel-22/33 from model 0 takes ON, VR and 33, and Device Select's set-up
    // TS, BS and TW; a Quorvel-11 takes the garbled first try, RA, RT and RT07.
    const Case cases[] = {
        {"Quorvel-33 check", 33, Am27C256, 41, "10", "BL0,7FFF", ReplyTimeoutMessage, ""},
        {"Quorvel-33 bank select", 33, BankedC0, 41, "11", "A1", QuickReplyTimeoutMessage, ""},
        {"Quorvel-11 check", 11, Quorvel11Chip, 41, "5", "RB 0,7FFF", ReplyTimeoutMessage, ""},
        // The wait limit's box says it all: no "Erase Error" for a chip that may be erased.
        {"Quorvel-22 erase", 22, At28C64, 50, "9", "ER", ReplyTimeoutMessage, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Attach(c.model, c.device, {"--silent-after", c.silentAfter});
        ASSERT_EQ(1, Run(c.command));
        EXPECT_TRUE(sim.WaitForLog("FAULT silent after", 1s)) << sim.ReadLog();
        std::vector<std::string> expected = {c.linkBox};
        if (!c.finalBox.empty())
            expected.push_back(c.finalBox);
        EXPECT_EQ(expected, ui.BoxTexts()) << sim.ReadLog();
        EXPECT_NE(OperationOutcome::Succeeded, LastOperation.outcome);
        EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
        ExpectEndedWithMainWindowBack();
        std::string log = sim.ReadLog();
        EXPECT_NE(std::string::npos, log.find("CMD " + c.lastSent)) << log;
        TearDown();
    }
}

TEST_F(OperationsOverSim, EraseOnEveryBufferedModel) {
    struct Case {
        int model;
        std::vector<std::string> simOptions;
        std::string box;
        OperationOutcome outcome;
    };
    const Case cases[] = {
        {22, {}, "Erase OK\n", OperationOutcome::Succeeded},
        {33, {"--busy", "200"}, "Erase OK\n", OperationOutcome::Succeeded},
        {33, {"--error", "ER=22"}, "Erase Error\r\n", OperationOutcome::ChipFault},
        {22, {"--error", "ER=15"}, "Erase Error\r\n", OperationOutcome::ChipFault},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        SetUp();
        Attach(c.model, At28C64, c.simOptions);
        ASSERT_EQ(1, Run(50));
        SettleOn("ER");
        // The attention check with its version query, then the erase.
        EXPECT_EQ((Commands{"ON", "VR", "33", "ER"}), Taken());
        EXPECT_EQ((Events{"open Erase Now", "repaint", "disable", "start worker", "close progress",
                          "enable", "box: " + c.box}),
                  ui.Course());
        EXPECT_EQ(c.outcome, LastOperation.outcome);
        TearDown();
    }
}

TEST_F(OperationsOverSim, EraseOfAnEpromNeverReachesTheProgrammer) {
    Attach(33, Am27C256);
    EXPECT_EQ(0, Run(50));
    EXPECT_EQ((std::vector<std::string>{"Erase EPROM By The Ultraviolet Rays.\n"}), ui.BoxTexts());
    EXPECT_TRUE(ui.Has("beep"));
    EXPECT_TRUE(Taken().empty());
}
} // namespace

// The adapter pulled out in the middle of a transfer, then put back: one box says so, the window
// comes back, and the next command finds the programmer again on the same port name (a new qvsim
// behind the same link path, as a USB adapter comes back as the same COM port).
TEST_F(OperationsOverSim, UnpluggedMidTransferSaysSoOnceAndTheNextCommandReconnects) {
    std::vector<uint8_t> image(ImageSize, 0x5A);
    ImageBuffer = image.data();
    const std::string linkPath = SimTempPath("quorvel-port");
    for (int model : {22, 33}) {
        SCOPED_TRACE(model);
        SetUp();
        // Half-way through the download of the 1 KiB range (the block form's headers and
        // blocks, or the raw bytes of the older firmware).
        Attach(model, At28C64,
               {"--device", "0E", "--link", linkPath, "--unplug-after", "600", "--firmware",
                model == 22 ? "1.37" : "1.50"});
        ChosenPath = linkPath;
        OperationRange.DeviceStart = 0;
        OperationRange.DeviceEnd = 0x3FF;
        OperationRange.BufferStart = 0;
        ImageChanged = 1;
        ASSERT_EQ(1, Run(42));
        EXPECT_TRUE(sim.WaitForExit(5s));
        EXPECT_EQ((std::vector<std::string>{PortErrorMessage}), ui.BoxTexts());
        EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
        ExpectEndedWithMainWindowBack();

        // Plugged back in.
        sim.Stop();
        ASSERT_TRUE(
            sim.Start({"--model", std::to_string(model), "--device", "0E", "--link", linkPath},
                      SimTempPath("operations.log")))
            << sim.Error();
        ui.ClearCourse();
        ASSERT_EQ(1, Run(43));
        EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome) << ui.BoxTexts().size();
        ASSERT_EQ(1u, ui.BoxTexts().size());
        EXPECT_EQ(0u, ui.BoxTexts()[0].find("Check Sum OK")) << ui.BoxTexts()[0];
        EXPECT_EQ(1, LinkConfirmed);
        ExpectEndedWithMainWindowBack();
        TearDown();
    }
    ImageBuffer = nullptr;
}
