// The blank check and the erase over a real pseudo-terminal against the programmer simulator, for
// every model: the commands on the wire, each outcome the user sees, and a programmer that falls
// silent. Workers run inline, as the command-line tool runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include "app/option_dialog.h"
#include "buffer/edit_commands.h"
#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "operations/launch/device_launch.h"
#include "operations/frame/operation.h"
#include "platform/ini_file_store.h"
#include "tests/operations/inline_host.h"
#include "tests/sim/sim_process.h"
#include "tests/support/process_state.h"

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
    RecordingUi ui;
    InlineHost host;
    std::size_t logMark = 0;

    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
        host.ui = &ui;
        host.rangeAnswer = 1;
        SetPortChooser(ChooseSimPort);
        // The long waits of these tests end in seconds; the quick ones are shorter still.
        SetReplyWaitLimit(1500);
    }
    void TearDown() override {
        ResetProcessState();
        sim.Stop();
    }
    // Starts the simulator, connects to it and sends it `device`, as Device Select does before
    // the command.
    void Attach(int model, const Device &device, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--model", std::to_string(model)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.Start(args, SimTempPath("operations.log"))) << sim.Error();
        // With --link the programmer's port is that path, as a COM port is to the program.
        ChosenPath = sim.TerminalPath();
        for (std::size_t i = 0; i + 1 < extra.size(); ++i)
            if (extra[i] == "--link")
                ChosenPath = extra[i + 1];
        LinkConfirmed = ConnectProgrammer(nullptr);
        ASSERT_EQ(1, LinkConfirmed);
        ASSERT_EQ(model, ProgrammerModel);
        DeviceSelection.Selected = 1;
        DeviceSelection.DeviceCode = device.code;
        DeviceSelection.MakerName = device.maker;
        DeviceSelection.DeviceName = device.name;
        DeviceSelection.DeviceType = device.type;
        DeviceSelection.WordDevice = device.wordDevice;
        ASSERT_EQ(DeviceSetupResult::Accepted, SendDeviceSetup(nullptr));
        ui.Clear();
        logMark = sim.ReadLog().size();
    }
    int Run(int command) { return RunDeviceCommand(nullptr, command, host); }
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
        // A blank is believed only when the same check, sent again, finds it too.
        {"Quorvel-11 blank",
         11,
         Quorvel11Chip,
         {},
         0,
         {"RB 0,7FFF", "RB 0,7FFF"},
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
        // A reply that does not say blank is not blank: here a status in another command's form.
        {"Quorvel-11 answering RB 02",
         11,
         Quorvel11Chip,
         {"--error", "RB=02"},
         0,
         {"RB 0,7FFF"},
         GarbledReplyMessage,
         OperationOutcome::LinkFault},
        // A start stored for a larger device is brought inside this one before it is sent.
        {"Quorvel-11 stored start past the device's end",
         11,
         Quorvel11Chip,
         {},
         0x3FFF0,
         {"RB 0,7FFF", "RB 0,7FFF"},
         ok,
         OperationOutcome::Succeeded},
        {"Quorvel-22 stored start past the device's end",
         22,
         Am27C256,
         {},
         0x3FFF0,
         {"A0", "BL0,7FFF", "A0"},
         ok,
         OperationOutcome::Succeeded},
        // A bank that could not be selected is not checked: its blank would be another bank's.
        {"Quorvel-33 bank select refused",
         33,
         BankedC0,
         {"--error", "A1=20"},
         0,
         {"A0", "BL0,3FFFF", "A1", "A0"},
         "Parameter Error(SYSTEM)",
         OperationOutcome::LinkFault},
        {"Quorvel-33 bank select answered with a damaged line",
         33,
         BankedC0,
         {"--error", "A1=0G"},
         0,
         {"A0", "BL0,3FFFF", "A1", "A0"},
         GarbledReplyMessage,
         OperationOutcome::LinkFault},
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
    // The box names the silence limit in force (the fixture's 1.5 seconds), not the default.
    const std::string longWait = "Quorvel has not answered for 1.5 seconds.\n"
                                 "Check the power supply and the cable of Quorvel.";
    const Case cases[] = {
        {"Quorvel-33 check", 33, Am27C256, 41, "10", "BL0,7FFF", longWait, ""},
        {"Quorvel-33 bank select", 33, BankedC0, 41, "11", "A1", QuickReplyTimeoutMessage, ""},
        {"Quorvel-11 check", 11, Quorvel11Chip, 41, "5", "RB 0,7FFF", longWait, ""},
        // The wait limit's box says it all: no "Erase Error" for a chip that may be erased.
        {"Quorvel-22 erase", 22, At28C64, 50, "9", "ER", longWait, ""},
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
        // A command the programmer did not take: not the chip's fault, whatever the box says.
        {33, {"--error", "ER=22"}, "Erase Error\r\n", OperationOutcome::LinkFault},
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
    const std::string linkPath = SimTempPath("quorvel-port");
    for (int model : {22, 33}) {
        SCOPED_TRACE(model);
        SetUp();
        ImageBuffer = image.data();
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
        ui.Clear();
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

namespace {
std::vector<uint8_t> ReadChip(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<uint8_t> RandomImage(unsigned seed) {
    std::vector<uint8_t> image(ImageSize, 0xFF);
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < 0x400; ++i)
        image[i] = static_cast<uint8_t>(random());
    return image;
}

int CountOf(const Commands &commands, const std::string &command) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}
} // namespace

// The programmer switched off and on: it comes back with an empty buffer and an erased chip. The
// write after it must download the image again rather than program the chip from that empty
// buffer, and the status bar shows the device again; whether a command found it off in between
// (and lost the link, saying so once) or the next write is the first to meet the new programmer.
TEST_F(OperationsOverSim, WriteAfterTheProgrammerWasSwitchedOffAndOnDownloadsAgain) {
    std::vector<uint8_t> image = RandomImage(7);
    const std::string linkPath = SimTempPath("quorvel-port");
    const std::string chip = SimTempPath("switched.chip");
    for (auto [model, commandWhileOff] :
         {std::pair{22, true}, std::pair{33, true}, std::pair{22, false}, std::pair{33, false}}) {
        SCOPED_TRACE(model);
        SCOPED_TRACE(commandWhileOff ? "a command while off" : "no command while off");
        SetUp();
        ImageBuffer = image.data();
        const std::vector<std::string> programmer = {"--device", "0E",     "--link",
                                                     linkPath,   "--dump", chip};
        Attach(model, At28C64, programmer);
        OperationRange.DeviceStart = 0;
        OperationRange.DeviceEnd = 0x3FF;
        OperationRange.BufferStart = 0;
        ImageChanged = 1;
        ASSERT_EQ(1, Run(42));
        ASSERT_EQ(OperationOutcome::Succeeded, LastOperation.outcome) << ui.BoxTexts()[0];
        ASSERT_EQ(0, ImageChanged.load());

        // Switched off: a command now loses the link and says so once.
        sim.Stop();
        std::filesystem::remove(chip);
        if (commandWhileOff) {
            ui.Clear();
            EXPECT_EQ(1, Run(42));
            EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
            EXPECT_EQ(1u, ui.BoxTexts().size());
            ExpectEndedWithMainWindowBack();
        }

        // Switched on again: the same port, a fresh programmer.
        std::vector<std::string> args = {"--model", std::to_string(model)};
        args.insert(args.end(), programmer.begin(), programmer.end());
        ASSERT_TRUE(sim.Start(args, SimTempPath("operations.log"))) << sim.Error();
        logMark = 0;
        ui.Clear();
        ASSERT_EQ(1, Run(42));
        EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
        ASSERT_EQ(1u, ui.BoxTexts().size());
        EXPECT_EQ(0u, ui.BoxTexts()[0].find("Write\n(The rest 0 Times)OK")) << ui.BoxTexts()[0];
        EXPECT_EQ(1, CountOf(Taken(), "LX0")) << "the image is downloaded again";
        std::vector<uint8_t> written = ReadChip(chip);
        ASSERT_EQ(0x2000u, written.size());
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x400, written.begin()))
            << "the chip differs from the image";
        EXPECT_EQ(" ATMEL   AT28C64", ui.LastStatus());
        ExpectEndedWithMainWindowBack();
        TearDown();
    }
    ImageBuffer = nullptr;
}

// A port chosen in Option during the run stays the programmer's port after a lost link: the
// reconnect does not go back to the settings file's port.
TEST_F(OperationsOverSim, ReconnectKeepsThePortChosenInOption) {
    std::vector<uint8_t> image = RandomImage(8);
    ImageBuffer = image.data();
    const std::string iniPath = SimTempPath("reconnect.ini");
    const std::string linkPath = SimTempPath("chosen-port");
    // The file names a port where no programmer is.
    std::ofstream(iniPath) << "[ConnectQuorvel]\nUserQuorvel=33\n[CommPort]\nCommName="
                           << SimTempPath("no-such-port") << "\nCommSpeed=9600\n";
    IniFileStore store(iniPath);
    SetSettings(&store);
    SettingsFilePresent = 1;
    ForgetLastLink();
    ASSERT_TRUE(sim.Start({"--model", "33", "--device", "0E", "--link", linkPath},
                          SimTempPath("operations.log")))
        << sim.Error();
    ChosenPath = linkPath;
    ASSERT_EQ(1, ConfirmConnectionFromOptions(nullptr));
    DeviceSelection.Selected = 1;
    DeviceSelection.DeviceCode = At28C64.code;
    DeviceSelection.MakerName = At28C64.maker;
    DeviceSelection.DeviceName = At28C64.name;
    DeviceSelection.DeviceType = At28C64.type;
    OperationRange.DeviceEnd = 0xFF;

    // Switched off and on behind the same port.
    sim.Stop();
    ui.Clear();
    Run(43);
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
    ASSERT_TRUE(sim.Start({"--model", "33", "--device", "0E", "--link", linkPath},
                          SimTempPath("operations.log")))
        << sim.Error();
    ui.Clear();
    ASSERT_EQ(1, Run(43));
    ASSERT_EQ(1u, ui.BoxTexts().size()) << ui.BoxTexts()[0];
    EXPECT_EQ(0u, ui.BoxTexts()[0].find("Check Sum OK")) << ui.BoxTexts()[0];
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    EXPECT_EQ(linkPath, CommName);
    SetSettings(nullptr);
    SettingsFilePresent = 0;
    ImageBuffer = nullptr;
}

// Every edit of the image makes the programmer's buffer stale: the write after it downloads the
// image again, and the chip gets the edited bytes. Each write goes to a part of the chip that is
// still erased, so that the chip shows what the programmer's buffer held.
TEST_F(OperationsOverSim, EveryEditMakesTheNextWriteDownloadAgain) {
    std::vector<uint8_t> image = RandomImage(9);
    ImageBuffer = image.data();
    const std::string chip = SimTempPath("edited.chip");
    std::filesystem::remove(chip);
    Attach(33, At28C64, {"--device", "0E", "--dump", chip});
    struct Edit {
        const char *name;
        std::function<void()> apply;
        bool chipShowsIt; // Clear leaves nothing but 0xFF, which an erased chip holds anyway
    };
    const Edit edits[] = {
        {"none", [] {}, true},
        {"Fill", [] { FillImage(0x10, 0x2F, 0xA5); }, true},
        {"Reverse", [] { ReverseImage(0x00, 0xFF); }, true},
        {"Copy", [] { CopyImageRange(0x100, 0x1FF, 0x280, false); }, true},
        {"Move", [] { CopyImageRange(0x300, 0x37F, 0x340, true); }, true},
        {"Clear", [] { ClearImageAndProgrammer(nullptr, 2000); }, false},
    };
    // The first write downloads in any case: the programmer has never had the image.
    ImageChanged = 1;
    uint32_t slot = 0;
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        e.apply();
        logMark = sim.ReadLog().size();
        OperationRange.DeviceStart = slot;
        OperationRange.DeviceEnd = slot + 0x3FF;
        OperationRange.BufferStart = 0;
        ui.Clear();
        ASSERT_EQ(1, Run(42));
        EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
        char write[32];
        std::snprintf(write, sizeof write, "WT%X,%X,0", slot, slot + 0x3FF);
        SettleOn(write);
        EXPECT_EQ(1, CountOf(Taken(), "LX0")) << "no download after the edit";
        if (e.chipShowsIt) {
            std::vector<uint8_t> written = ReadChip(chip);
            ASSERT_EQ(0x2000u, written.size());
            EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x400, written.begin() + slot))
                << "the chip differs from the edited image";
        }
        slot += 0x400;
    }
    ImageBuffer = nullptr;
}

// A programmer that takes the device and then falls silent before the blank check: one box, the
// set-up ends at its first unanswered line, no check runs and no success is claimed; the link is
// taken as lost.
TEST_F(OperationsOverSim, SilentAfterTheDeviceBeforeABlankCheckGivesOneBox) {
    // The probe's ON, VR and 33 and Device Select's TS, BS and TW, then the check's own TS.
    Attach(33, Am27C256, {"--silent-after", "7"});
    EXPECT_EQ(0, Run(41));
    EXPECT_EQ(std::vector<std::string>{QuickReplyTimeoutMessage}, ui.BoxTexts());
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
    EXPECT_TRUE(ui.MainEnabled());
    EXPECT_EQ(0, ui.LocksHeld());
    EXPECT_TRUE(sim.WaitForLog("CMD BS0", 3s)) << sim.ReadLog();
    EXPECT_EQ((Commands{"TS23, AMD,Am27C256", "BS0"}), Taken());
    EXPECT_TRUE(LinkInDoubt());
    EXPECT_EQ(0, LinkConfirmed);
}

namespace {
// A programmer switched off: every command after it shows one box for its one failure, the
// first (which finds the programmer gone) and the next (which tries to connect again) alike.
TEST_F(OperationsOverSim, ProgrammerSwitchedOffShowsOneBoxPerCommand) {
    Attach(33, Am27C256);
    OperationRange.DeviceStart = 0;
    OperationRange.DeviceEnd = 0xFF;
    sim.Stop();
    for (int command : {42, 42, 44, 50}) {
        SCOPED_TRACE(testing::Message() << "command " << command);
        ui.Clear();
        Run(command);
        EXPECT_EQ(1u, ui.BoxTexts().size()) << testing::PrintToString(ui.BoxTexts());
        EXPECT_NE(OperationOutcome::Succeeded, LastOperation.outcome);
        EXPECT_TRUE(ui.MainEnabled());
    }
}
} // namespace
