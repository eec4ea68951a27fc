// Device set-up, restore and selection over a real pseudo-terminal against the programmer
// simulator, for every model: the program's own start-up and Device Select paths, as the user
// meets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/settings_store.h"
#include "app/option_dialog.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/selection_dialog.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "platform/ini_file_store.h"
#include "tests/support/recording_ui.h"
#include "tests/sim/sim_process.h"
#include "tests/support/process_state.h"

namespace {
using namespace std::chrono_literals;

const std::string Message23 = "Your Quorvel Can't Use This Device Now.\nChoose a device again.";

std::string ChosenPath;
// The port chooser is a plain function with no access to the fixture, so the path travels through
// ChosenPath. StartSim must have filled it before StartUp connects; the return value 1 stands for
// a port having been picked.
int ChooseSimPort(WindowRef, std::string &name) {
    name = ChosenPath;
    return 1;
}

// Runs the program's connect, restore and select functions against a simulator in its own process.
// A case calls StartSim first, then StoreSettings if it needs a settings file, because that file
// names the simulator's terminal path, and then StartUp. What was sent is judged from the
// simulator's log, what the user sees from RecordingUi, and the outcome from the global
// DeviceSelection.
class DevicesOverSim : public testing::Test {
protected:
    SimProcess sim;
    RecordingUi ui;
    std::string iniPath;
    std::unique_ptr<IniFileStore> store;

    // Cases with several programmers call SetUp and TearDown themselves, on top of the calls gtest
    // makes. Both must therefore bear being run twice in a row, as at the start of a loop and at
    // the end of a case.
    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
        SetPortChooser(ChooseSimPort);
        iniPath = SimTempPath("devices.ini");
        // The file name is the same for each round, so keys left by an earlier one would otherwise
        // be restored as a stored device.
        std::filesystem::remove(iniPath);
        store = std::make_unique<IniFileStore>(iniPath);
        SetSettings(store.get());
        SetReplyWaitLimit(3000);
    }
    void TearDown() override {
        ResetProcessState();
        sim.Stop();
    }
    void StartSim(int model, int speed, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--model", std::to_string(model), "--speed",
                                         std::to_string(speed)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.Start(args, SimTempPath("wire.log"))) << sim.Error();
        // The terminal path is known only once the simulator runs, so a restart needs this
        // assignment again.
        ChosenPath = sim.TerminalPath();
    }
    // The settings file of an earlier run: link keys for this simulator plus device keys.
    void StoreSettings(int model, int speed, const std::string &deviceKeys) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before StartUp reads it.
        std::ofstream(iniPath) << "[ConnectQuorvel]\nUserQuorvel=" << model
                               << "\n[CommPort]\nCommName=" << sim.TerminalPath()
                               << "\nCommSpeed=" << speed << "\n[UserSelectDevice]\n"
                               << deviceKeys;
        SettingsFilePresent = 1;
    }
    // Start-up: connect, then restore the device as the program does.
    void StartUp() {
        // LinkConfirmed takes the connect result here, in place of the program's own caller. The
        // restore comes second because it talks over the link just opened.
        LinkConfirmed = ConnectProgrammer(nullptr);
        ASSERT_EQ(LinkConfirmed, 1) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
        RestoreDeviceSelection(nullptr);
    }
    // Device Select with maker, size and device chosen, then the command's tail.
    int DeviceSelect(int maker, int size, int device) {
        // The three numbers are list positions, and the lists depend on the connected model:
        // HITACHI is maker 1 on the Quorvel-11 but maker 2 on the Quorvel-33. The calls follow the
        // dialog's order, maker, then size, then device.
        SelectionDialogOpened();
        MakerChosen(maker);
        SizeChosen(size);
        DeviceChosen(device);
        TakeChosenDevice(nullptr, ProgrammerModel);
        // Selected at 0 means the choice was turned down by the program itself, so no set-up line
        // may go out.
        if (!DeviceSelection.Selected)
            return 0;
        if (SendDeviceSetup(nullptr) != DeviceSetupResult::Accepted) {
            DeviceSelection.Selected = 0;
            return 0;
        }
        return 1;
    }
    // The simulator writes its log from another process, so a line may turn up a little after the
    // call that caused it. Text that must be absent is looked up with ReadLog instead, after the
    // exchange has ended.
    bool Logged(const std::string &text) { return sim.WaitForLog(text, 3s); }
};
} // namespace

TEST_F(DevicesOverSim, RestoreTakesTheDeviceTheProgrammerRemembers) {
    for (int model : {22, 33}) {
        SCOPED_TRACE(model);
        SetUp();
        StartSim(model, 19200, {"--device", "23,AMD,Am27C256"});
        SettingsFilePresent = 0;
        StartUp();
        EXPECT_TRUE(Logged("CMD US0")) << sim.ReadLog();
        // The maker is given to the simulator without a leading space but is sent back with one.
        // The closing newline in the expected text proves that nothing follows the device name.
        EXPECT_TRUE(Logged("CMD TS23, AMD,Am27C256\n")) << sim.ReadLog();
        EXPECT_TRUE(Logged("CMD TW0"));
        EXPECT_EQ(DeviceSelection.Selected, 1);
        EXPECT_EQ(DeviceSelection.MakerName, " AMD");
        EXPECT_EQ(DeviceSelection.DeviceType, "EP");
        EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0x7FFFu);
        EXPECT_EQ(OperationRange.DeviceEnd, 0x7FFFu);
        // A restored device is shown with three spaces between maker and name, while Device Select
        // shows two. The status text thus tells which path ran.
        EXPECT_EQ(ui.LastStatus(), " AMD   Am27C256");
        TearDown();
    }
}

TEST_F(DevicesOverSim, RestoreFallsBackToTheStoredDevice) {
    const std::string hitachiWord = "Maker_name= HITACHI\nDevice_name=HN27C4000\nDevice_type=EP\n"
                                    "Device_code=a3\nW_type=1\n";
    StartSim(33, 9600);
    StoreSettings(33, 9600, hitachiWord);
    StartUp();
    // The simulator runs at the stored model and speed, so the first attempt with the stored link
    // settings succeeds, which is what allows the stored device to be used.
    EXPECT_EQ(UsedStoredLinkSettings, 1);
    EXPECT_TRUE(Logged("CMD TSA3, HITACHI,HN27C4000")) << sim.ReadLog();
    EXPECT_TRUE(Logged("CMD TW1"));
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(DeviceSelection.WordDevice, 1);
    EXPECT_EQ(ui.LastStatus(), " HITACHI   HN27C4000");
    TearDown();

    // A probe that had to search for the programmer ignores the stored device.
    SetUp();
    StartSim(33, 38400);
    // Both the stored model and the stored speed differ from the running simulator, so connecting
    // works only after a search.
    StoreSettings(22, 9600, hitachiWord);
    StartUp();
    EXPECT_EQ(UsedStoredLinkSettings, 0);
    EXPECT_EQ(DeviceSelection.Selected, 0);
    EXPECT_EQ(ui.LastStatus(), "Select Device");
    EXPECT_EQ(sim.ReadLog().find("CMD TS"), std::string::npos);
}

TEST_F(DevicesOverSim, Quorvel11RestoreAndSetup) {
    StartSim(11, 9600);
    StoreSettings(11, 9600,
                  "Maker_name= FUJITSU\nDevice_name=MBM27C256\nDevice_type=EP\nDevice_code=7\n");
    StartUp();
    EXPECT_EQ(ModelName, "Quorvel-11");
    // The Quorvel-11 is set up with RT and the code alone, as two hex digits: the stored 7 becomes
    // RT07.
    EXPECT_TRUE(Logged("CMD RT07")) << sim.ReadLog();
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0x7FFFu);
    EXPECT_EQ(ui.LastStatus(), " FUJITSU   MBM27C256");

    // Device Select: HITACHI 64KWord HN27C1024H needs the adapter and stays a byte device here.
    EXPECT_EQ(DeviceSelect(1, 6, 0), 1);
    EXPECT_TRUE(Logged("CMD RT10"));
    // The adapter box is a notice and not a refusal: the set-up was sent and DeviceSelect returned
    // 1.
    EXPECT_EQ(ui.Boxes().back().text, "This Device Necessary QV-11-XB Of The Adapter");
    EXPECT_EQ(DeviceSelection.WordDevice, 0);
    EXPECT_EQ(ui.LastStatus(), " HITACHI  HN27C1024H");
    // FUJITSU 64KWord MBM27C1024 is refused before anything is sent.
    EXPECT_EQ(DeviceSelect(0, 6, 0), 0);
    EXPECT_EQ(ui.Boxes().back().text, "Quorvel-11 Can't Select This Device.");
    EXPECT_EQ(sim.ReadLog().find("CMD RT12"), std::string::npos);
}

TEST_F(DevicesOverSim, DeviceSelectSendsTheSetupOnEachModel) {
    struct Case {
        int model;
        int maker, size, device;
        // The log writes bytes above ASCII as escapes and the others as they are. The maker bytes
        // 82 73 82 68 therefore appear as \x82s\x82h, while the status line holds the raw bytes.
        const char *command;
        const char *status;
    } cases[] = {
        {33, 0, 3, 0, "CMD TS23, AMD,Am27C256\n", " AMD  Am27C256"},
        {22, 0, 3, 0, "CMD TS23, AMD,Am27C256\n", " AMD  Am27C256"},
        {22, 7, 3, 1, "CMD TS25, \\x82s\\x82h,TMS27C256\n", " \x82\x73\x82\x68  TMS27C256"},
        {33, 2, 11, 1, "CMD TSA3, HITACHI,HN27C4000", " HITACHI  HN27C4000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        SetUp();
        StartSim(c.model, 9600);
        StartUp();
        EXPECT_EQ(ui.LastStatus(), "Select Device");
        EXPECT_EQ(DeviceSelect(c.maker, c.size, c.device), 1);
        EXPECT_TRUE(Logged(c.command)) << sim.ReadLog();
        EXPECT_EQ(ui.LastStatus(), c.status);
        // The selection itself gives no address to compare here; a value other than 0 shows that
        // the programmer's reply was taken over.
        EXPECT_NE(DeviceSelection.DeviceLastAddress, 0u);
        TearDown();
    }
}

TEST_F(DevicesOverSim, FirmwareGatesAndRefusals) {
    // Quorvel-33 at 1.57 refuses AT29C010, at 1.58 takes it.
    StartSim(33, 9600, {"--firmware", "1.57"});
    StartUp();
    EXPECT_EQ(DeviceSelect(14, 5, 0), 0);
    // The version check is made before anything is sent, so the log holds no TSD1. Its box and
    // status texts differ from those of a refusal by the programmer.
    EXPECT_EQ(ui.Boxes().back().text, "Now,Quorvel Can't Select This Device.");
    EXPECT_EQ(ui.LastStatus(), "Please Select The Device.");
    EXPECT_EQ(sim.ReadLog().find("CMD TSD1"), std::string::npos);
    TearDown();
    SetUp();
    StartSim(33, 9600, {"--firmware", "1.58"});
    StartUp();
    EXPECT_EQ(DeviceSelect(14, 5, 0), 1);
    EXPECT_TRUE(Logged("CMD TSD1, Others,AT29C010"));
    TearDown();

    // Quorvel-22 at 1.36 refuses HN58C1001P with the English and Japanese text.
    SetUp();
    StartSim(22, 9600, {"--firmware", "1.36"});
    StartUp();
    EXPECT_EQ(DeviceSelect(2, 5, 4), 0);
    // The first 27 characters are the English part; the Japanese text behind it is left out of the
    // comparison.
    EXPECT_EQ(ui.Boxes().back().text.substr(0, 27), "Now,Did Not Current Version");
    EXPECT_EQ(ui.LastStatus(), "Please Select Device.");
    TearDown();

    // The programmer itself refuses: message 23, names emptied.
    SetUp();
    StartSim(33, 9600, {"--refuse-device", "23"});
    StartUp();
    EXPECT_EQ(DeviceSelect(0, 3, 0), 0);
    // Here the TS line does reach the programmer, unlike with the firmware checks above, and its
    // refusal is what clears the selection.
    EXPECT_TRUE(Logged("CMD TS23"));
    EXPECT_EQ(ui.Boxes().back().text, Message23);
    EXPECT_EQ(ui.LastStatus(), "Please Select Device.");
    EXPECT_EQ(DeviceSelection.Selected, 0);
    EXPECT_EQ(DeviceSelection.MakerName, "");
}

TEST_F(DevicesOverSim, OptionDialogOkSendsTheByteOrder) {
    StartSim(33, 9600);
    StartUp();
    ASSERT_EQ(DeviceSelect(2, 11, 1), 1); // HN27C4000, a word device
    // The controls are filled from the current selection, so a device must be set up first. A word
    // device enables the byte order choice, which starts at false.
    OptionDialogControls controls = OptionDialogOpening();
    EXPECT_TRUE(controls.byteOrderEnabled);
    EXPECT_FALSE(controls.evenHigh);
    EXPECT_FALSE(controls.connectEnabled);
    EXPECT_FALSE(controls.modeEnabled);
    OptionDialogChoice choice;
    choice.evenHigh = true;
    ApplyOptionDialog(nullptr, choice);
    // The choice evenHigh = true becomes WordByteOrder 1 and goes out as TW1, with the device
    // still selected afterwards.
    EXPECT_EQ(DeviceSelection.WordByteOrder, 1);
    EXPECT_TRUE(Logged("CMD TW1"));
    EXPECT_EQ(DeviceSelection.Selected, 1);
}
