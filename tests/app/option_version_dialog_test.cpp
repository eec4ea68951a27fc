// The option dialog's control states and OK steps, and the version dialog's texts.
#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "app/option_dialog.h"
#include "app/version_dialog.h"
#include "devices/device_selection.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "tests/support/recording_ui.h"
#include "tests/link/fake_port.h"
#include "tests/support/process_state.h"

namespace {
// Lives outside the fixture because the stub below is a free function with no fixture object to
// reach; SetUp zeroes it for each test.
int ChooserCalls = 0;
int CancelPortChoice(WindowRef, std::string &) {
    ++ChooserCalls;
    return 0;
}

// The dialog code works on process-wide variables, so state is reset both before and after each
// test and nothing leaks into the next one.
class OptionDialogTest : public testing::Test {
protected:
    RecordingUi ui;
    void SetUp() override {
        // The reset has to come first, or it could undo the values set below it.
        ResetProcessState();
        SetUi(&ui);
        LinkConfirmed = 1;
        SettingsFilePresent = 1;
        ChooserCalls = 0;
    }
    void TearDown() override { ResetProcessState(); }
};
} // namespace

TEST_F(OptionDialogTest, ControlsOnOpening) {
    // The first five values are inputs, the last five the expected controls. A stored 1 does not
    // show by itself: the byte device keeps evenHigh false despite order 1, and the unprobed row
    // keeps hiSpeed false despite highSpeed 1, because the control each belongs to is disabled.
    struct Case {
        const char *name;
        int model, linked, word, order, highSpeed;
        bool byteOrder, evenHigh, connect, mode, hiSpeed;
    } cases[] = {
        {"22, byte device, linked", 22, 1, 0, 1, 0, false, false, false, false, false},
        {"33, word device, EVENHIGH", 33, 1, 1, 1, 0, true, true, false, false, false},
        {"33, word device, EVENLOW", 33, 1, 1, 0, 0, true, false, false, false, false},
        {"11, Hi Speed", 11, 1, 0, 0, 1, false, false, false, true, true},
        {"11, Normal, no link", 11, 0, 0, 0, 0, false, false, true, true, false},
        {"unprobed", 0, 0, 0, 0, 1, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammerModel = c.model;
        LinkConfirmed = c.linked;
        DeviceSelection.WordDevice = c.word;
        DeviceSelection.WordByteOrder = static_cast<uint8_t>(c.order);
        HighSpeedMode = c.highSpeed;
        OptionDialogControls o = OptionDialogOpening();
        EXPECT_EQ(o.byteOrderEnabled, c.byteOrder);
        EXPECT_EQ(o.evenHigh, c.evenHigh);
        EXPECT_EQ(o.connectEnabled, c.connect);
        EXPECT_EQ(o.modeEnabled, c.mode);
        EXPECT_EQ(o.hiSpeed, c.hiSpeed);
    }
}

TEST_F(OptionDialogTest, OkTakesOnlyTheEnabledChoices) {
    auto fake = std::make_unique<FakePort>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty; the port's
    // owner must keep it alive until the writes are checked.
    FakePort *port = fake.get();
    AttachLinkPort(std::move(fake));
    DeviceSelection.WordByteOrder = 1;
    HighSpeedMode = 1;
    // A default choice carries no selection. Both settings start at 1, so an unwanted write of 0
    // would show.
    ApplyOptionDialog(nullptr, OptionDialogChoice{});
    EXPECT_EQ(DeviceSelection.WordByteOrder, 1);
    EXPECT_EQ(HighSpeedMode, 1);

    OptionDialogChoice choice;
    choice.evenLow = true;
    choice.normal = true;
    ApplyOptionDialog(nullptr, choice);
    EXPECT_EQ(DeviceSelection.WordByteOrder, 0);
    EXPECT_EQ(HighSpeedMode, 0);
    // No device is selected: nothing goes to the programmer, and no refusal is shown.
    EXPECT_TRUE(port->writes.empty());
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(OptionDialogTest, ConnectionConfirmationAlwaysAsksForThePort) {
    SetPortChooser(CancelPortChoice);
    LinkConfirmed = 0;
    EXPECT_EQ(ConfirmConnectionFromOptions(nullptr), 0);
    EXPECT_EQ(ChooserCalls, 1);
    // A cancelled choice leaves the settings flag and the unconfirmed link as they were.
    EXPECT_EQ(SettingsFilePresent, 1);
    EXPECT_EQ(LinkConfirmed, 0);
}

TEST(VersionDialog, Texts) {
    ModelName = "Quorvel**";
    RomVersion = "0.00";
    CommName = "COM1";
    CommSpeed = 9600;
    VersionDialogTexts t = VersionDialogValues();
    EXPECT_EQ(t.program, "Ver. 1.19");
    EXPECT_EQ(t.model, "Quorvel**");
    EXPECT_EQ(t.firmware, "Ver. 0.00");
    EXPECT_EQ(t.port, "COM1 / 9600 Bps");

    // Changing all four globals and asking again shows that the texts follow the current values.
    ModelName = "Quorvel-33";
    RomVersion = "1.58";
    CommName = "COM3";
    CommSpeed = 38400;
    t = VersionDialogValues();
    EXPECT_EQ(t.model, "Quorvel-33");
    EXPECT_EQ(t.firmware, "Ver. 1.58");
    EXPECT_EQ(t.port, "COM3 / 38400 Bps");
}
