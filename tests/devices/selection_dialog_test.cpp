// The selection dialog's checks, notices, word rule and the taking of the chosen entry.
#include <gtest/gtest.h>

#include "devices/device_selection.h"
#include "devices/selection_dialog.h"
#include "link/link_state.h"
#include "tests/support/recording_ui.h"
#include "tests/support/process_state.h"

namespace {
// Exercises device selection in two layers: the checks that work from a model, code and firmware
// passed as arguments, then whole dialog runs through global state. A run starts with
// SelectionDialogOpened, which clears Selected, then stores list positions through MakerChosen,
// SizeChosen and DeviceChosen, and ends in TakeChosenDevice or SelectionCancelled.
// TakeChosenDevice finds the entry for the given model, refuses it or shows an adapter notice, and
// fills DeviceSelection. The positions and the change count outlive an opening, so later steps of
// a test build on earlier ones.
const std::string JapaneseWarning =
    "Now,Did Not Current Version"
    "\x8C\xBB\x8D\xDD\x82\xCC"
    "Quorvel"
    "\x96\x7B\x91\xCC\x82\xCC\x83\x6F\x81\x5B\x83\x57\x83\x87"
    "\x83\x93\x82\xC5\x82\xCD\x91\x49\x91\xF0\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

struct CheckCase {
    int model;
    uint8_t code;
    // 158 stands for version 1.58, so versions compare as plain integers; 0 ranks below the gates
    // and fails them.
    int firmware;        // hundredths
    const char *warning; // nullptr: accepted
    const char *status;
};

// Rows sit on both sides of a limit, such as 157 and 158 for code 0xD1 on the Quorvel-33. The
// table must stay below JapaneseWarning: its c_str() is taken while the globals are being
// initialised, which happens in order of definition within a file. The status texts are compared
// exactly, and the one for the Quorvel-22's firmware gate has no full stop.
const CheckCase CheckCases[] = {
    // Quorvel-33: newer codes need firmware 1.58.
    {33, 0xD1, 157, "Now,Quorvel Can't Select This Device.", "Please Select The Device."},
    {33, 0x4B, 157, "Now,Quorvel Can't Select This Device.", "Please Select The Device."},
    {33, 0x4C, 0, "Now,Quorvel Can't Select This Device.", "Please Select The Device."},
    {33, 0xD1, 158, nullptr, nullptr},
    {33, 0x4B, 158, nullptr, nullptr},
    {33, 0xB0, 158, nullptr, nullptr},
    {33, 0xB0, 157, nullptr, nullptr},
    {33, 0x5C, 157, "Now,Quorvel Can't Select This Device.", "Please Select The Device."},
    {33, 0x4E, 136, nullptr, nullptr},
    {33, 0x23, 0, nullptr, nullptr},
    // Quorvel-22: no 512K/1024K-word devices at all, newer codes from 1.35, 0x4E not on 1.35/1.36.
    {22, 0xB0, 200, "You Can Not Use The Device In Current Version.", "Please Select Device."},
    {22, 0xCF, 200, "You Can Not Use The Device In Current Version.", "Please Select Device."},
    {22, 0xD1, 134, "You Can Not Use The Device In Current Version.", "Please Select Device"},
    {22, 0x4B, 0, "You Can Not Use The Device In Current Version.", "Please Select Device"},
    {22, 0xD1, 135, nullptr, nullptr},
    {22, 0x4E, 135, JapaneseWarning.c_str(), "Please Select Device."},
    {22, 0x4E, 136, JapaneseWarning.c_str(), "Please Select Device."},
    {22, 0x4E, 137, nullptr, nullptr},
    {22, 0x4E, 134, nullptr, nullptr},
    {22, 0xA4, 136, nullptr, nullptr},
    // Quorvel-11 refuses codes from 0x12; other model values get no checks.
    {11, 0x12, 0, "Quorvel-11 Can't Select This Device.", "Please Select Device."},
    {11, 0x11, 0, nullptr, nullptr},
    {0, 0x12, 0, nullptr, nullptr},
};
} // namespace

TEST(SelectionChecks, RefusalsByModelCodeAndFirmware) {
    for (const CheckCase &c : CheckCases) {
        SCOPED_TRACE(testing::Message()
                     << c.model << " code " << int(c.code) << " fw " << c.firmware);
        DeviceCheck check = CheckDeviceForModel(c.model, c.code, c.firmware);
        // Accepted rows hold null pointers for both texts, so the loop has to leave before the
        // text comparisons.
        if (!c.warning) {
            EXPECT_EQ(check.refused, 0);
            continue;
        }
        EXPECT_EQ(check.refused, 1);
        EXPECT_EQ(check.warning, c.warning);
        EXPECT_EQ(check.status, c.status);
    }
}

// The rows bracket the word rule for the Quorvel-33: 0x7F is a byte device, 0x80 to 0xC0 are word
// devices, 0xD1 and 0xDF are byte devices again, and 0xE0 is a word device. Code 0xA4 is replaced
// by 0xA3 on both larger models, while the notice is still chosen by the original 0xA4. The
// Quorvel-11 gives a notice from 0x10 up but reports no word device.
TEST(SelectionChecks, AdapterNoticesAndWordWidth) {
    const std::string notice33 = "This Devuce Is\n\n Necessary QV-XB-33-K7RN Of The Adapter";
    const std::string notice22 = "This Device Necessary\n\n  QV-XB-22-K7RN Of The Adapter.";
    const std::string notice11 = "This Device Necessary QV-11-XB Of The Adapter";
    struct Case {
        int model;
        uint8_t code;
        std::string notice;
        uint8_t sentCode;
        int word;
    } cases[] = {
        {33, 0xA4, notice33, 0xA3, 1}, {33, 0xB0, notice33, 0xB0, 1}, {33, 0xC0, notice33, 0xC0, 1},
        {33, 0xA3, "", 0xA3, 1},       {33, 0x80, "", 0x80, 1},       {33, 0x7F, "", 0x7F, 0},
        {33, 0xD1, "", 0xD1, 0},       {33, 0xDF, "", 0xDF, 0},       {33, 0xE0, "", 0xE0, 1},
        {22, 0xA4, notice22, 0xA3, 1}, {22, 0xB0, "", 0xB0, 1},       {22, 0x85, "", 0x85, 1},
        {11, 0x10, notice11, 0x10, 0}, {11, 0x11, notice11, 0x11, 0}, {11, 0x0F, "", 0x0F, 0},
        {0, 0x10, "", 0x10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " code " << int(c.code));
        EXPECT_EQ(AdapterNotice(c.model, c.code), c.notice);
        AcceptedCode accepted = AcceptedCodeForModel(c.model, c.code);
        EXPECT_EQ(accepted.code, c.sentCode);
        EXPECT_EQ(accepted.wordDevice, c.word);
    }
}

// The dialog logic works on globals, so the state is reset before and after each test to keep
// positions, counts and firmware from leaking into the next one.
class SelectionDialogTest : public testing::Test {
protected:
    RecordingUi ui;
    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
        // 1.58 is the lowest firmware with which the Quorvel-33 takes its newer codes, so a test
        // about refusals has to lower it first.
        FirmwareHundredths = 158;
    }
    void TearDown() override { ResetProcessState(); }
    // The user picks maker, size and device in the lists of an open dialog.
    void Choose(int maker, int size, int device) {
        MakerChosen(maker);
        SizeChosen(size);
        DeviceChosen(device);
    }
};

TEST_F(SelectionDialogTest, ThreeChangesSelectTheHighlightedDevice) {
    // Set beforehand so that the next check proves the opening itself clears the flag.
    DeviceSelection.Selected = 1;
    SelectionDialogOpened();
    EXPECT_EQ(DeviceSelection.Selected, 0);
    // A typed end address belongs to the previous device; taking a new one has to drop it, or the
    // range dialog would go on showing the old end.
    OperationRange.UserEndSet = 1;
    Choose(0, 3, 0); // AMD 32KByte Am27C256
    EXPECT_EQ(TakeChosenDevice(nullptr, 33), 1);
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(DeviceSelection.MakerName, " AMD");
    EXPECT_EQ(DeviceSelection.DeviceName, "Am27C256");
    EXPECT_EQ(DeviceSelection.DeviceType, "EP");
    EXPECT_EQ(DeviceSelection.DeviceCode, 0x23);
    EXPECT_EQ(DeviceSelection.WordDevice, 0);
    EXPECT_EQ(OperationRange.UserEndSet, 0);
    // The maker name carries its own leading space, and two more spaces separate it from the
    // device name.
    EXPECT_EQ(ui.LastStatus(), " AMD  Am27C256");
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(SelectionDialogTest, FewerThanThreeChangesSelectNothing) {
    DeviceSelection.DeviceName = "Earlier";
    SelectionDialogOpened();
    // These are two changes, with the size left out, so the count stays below three and the take
    // ends without touching the names or the status line.
    MakerChosen(0);
    DeviceChosen(0);
    EXPECT_EQ(TakeChosenDevice(nullptr, 33), 0);
    EXPECT_EQ(DeviceSelection.Selected, 0);
    EXPECT_EQ(DeviceSelection.DeviceName, "Earlier");
    EXPECT_TRUE(ui.Status(0).empty());
}

TEST_F(SelectionDialogTest, RememberedDevicePositionAppliesToTheNewCell) {
    SelectionDialogOpened();
    Choose(0, 5, 2); // AMD 128KByte, third entry
    ASSERT_EQ(TakeChosenDevice(nullptr, 33), 1);
    EXPECT_EQ(DeviceSelection.DeviceName, "Am27H010");

    // Next opening: maker and size only; the third entry of Intel 128KByte is taken.
    SelectionDialogOpened();
    // Two changes are enough here because the count from the first opening is still there. The
    // device position is also still 2, so it now points to the third entry of the new maker and
    // size.
    MakerChosen(3);
    SizeChosen(5);
    ASSERT_EQ(TakeChosenDevice(nullptr, 33), 1);
    EXPECT_EQ(DeviceSelection.DeviceName, "27C010");

    // Seiko 128KByte has one entry: nothing is selected, the names stay.
    SelectionDialogOpened();
    MakerChosen(8);
    SizeChosen(5);
    // Position 2 lies past the end of a one-entry list. The take fails instead of falling back to
    // the first entry, and it fails before any name is written.
    EXPECT_EQ(TakeChosenDevice(nullptr, 33), 0);
    EXPECT_EQ(DeviceSelection.Selected, 0);
    EXPECT_EQ(DeviceSelection.DeviceName, "27C010");
}

TEST_F(SelectionDialogTest, RefusalKeepsTheRefusedNamesButSelectsNothing) {
    FirmwareHundredths = 157;
    DeviceSelection.Selected = 1;
    SelectionDialogOpened();
    Choose(14, 5, 0); // Others 128KByte AT29C010
    EXPECT_EQ(TakeChosenDevice(nullptr, 33), 0);
    EXPECT_EQ(DeviceSelection.Selected, 0);
    // The names are written before the check refuses the device, so after a refusal they describe
    // a device that is not selected. Code that reads them has to look at Selected first.
    EXPECT_EQ(DeviceSelection.DeviceName, "AT29C010");
    EXPECT_EQ(DeviceSelection.MakerName, " Others");
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Now,Quorvel Can't Select This Device.");
    EXPECT_EQ(ui.Boxes()[0].caption, "Quorvel for Win32");
    EXPECT_EQ(ui.Boxes()[0].style, MbOk | MbIconWarning);
    EXPECT_EQ(ui.LastStatus(), "Please Select The Device.");

    FirmwareHundredths = 158;
    SelectionDialogOpened();
    // Nothing is chosen in this opening: the remembered positions and count lead to the same
    // entry, which the newer firmware now lets through.
    EXPECT_EQ(TakeChosenDevice(nullptr, 33), 1);
    EXPECT_EQ(ui.LastStatus(), " Others  AT29C010");
}

TEST_F(SelectionDialogTest, Quorvel22FirmwareGateOnCode4E) {
    FirmwareHundredths = 136;
    SelectionDialogOpened();
    Choose(2, 5, 4); // HITACHI 128KByte HN58C1001P:EE:4E
    EXPECT_EQ(TakeChosenDevice(nullptr, 22), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, JapaneseWarning);
    EXPECT_EQ(ui.LastStatus(), "Please Select Device.");
    // The firmware is read again at each take, so the same open dialog succeeds without a new
    // choice. The refusal covers 1.35 and 1.36, and 1.37 is the first version past it.
    FirmwareHundredths = 137;
    EXPECT_EQ(TakeChosenDevice(nullptr, 22), 1);
    EXPECT_EQ(DeviceSelection.DeviceName, "HN58C1001P");
}

TEST_F(SelectionDialogTest, AdapterDeviceBecomesA3WordDevice) {
    SelectionDialogOpened();
    Choose(2, 11, 1); // HITACHI 256KWord HN27C4000:EP:A4
    ASSERT_EQ(TakeChosenDevice(nullptr, 33), 1);
    // The catalogue entry has code 0xA4, but 0xA3 is what gets stored. The notice is an
    // information box that does not stop the selection, unlike the warning box of a refusal.
    EXPECT_EQ(DeviceSelection.DeviceCode, 0xA3);
    EXPECT_EQ(DeviceSelection.WordDevice, 1);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].style, MbOk | MbIconInformation);
    EXPECT_EQ(ui.Boxes()[0].text, "This Devuce Is\n\n Necessary QV-XB-33-K7RN Of The Adapter");
    EXPECT_EQ(ui.LastStatus(), " HITACHI  HN27C4000");
}

TEST_F(SelectionDialogTest, FullWidthTiMakerIsTakenWithItsBytes) {
    SelectionDialogOpened();
    Choose(7, 8, 0); // ＴＩ 64KWord TMS27C210A:EP:85
    ASSERT_EQ(TakeChosenDevice(nullptr, 22), 1);
    EXPECT_EQ(DeviceSelection.MakerName, " \x82\x73\x82\x68");
    // This maker name is double-byte text; it reaches the status line byte for byte, with the same
    // leading space as the others.
    EXPECT_EQ(DeviceSelection.WordDevice, 1);
    EXPECT_EQ(ui.LastStatus(), " \x82\x73\x82\x68  TMS27C210A");
}

TEST_F(SelectionDialogTest, Quorvel11RefusesAndNotices) {
    SelectionDialogOpened();
    Choose(0, 6, 0); // FUJITSU 64KWord MBM27C1024:EP:12
    EXPECT_EQ(TakeChosenDevice(nullptr, 11), 0);
    // Boxes pile up over the test, so the latest one is read with back().
    EXPECT_EQ(ui.Boxes().back().text, "Quorvel-11 Can't Select This Device.");
    EXPECT_EQ(ui.LastStatus(), "Please Select Device.");

    Choose(1, 6, 0); // HITACHI 64KWord HN27C1024H:EP:10
    ASSERT_EQ(TakeChosenDevice(nullptr, 11), 1);
    EXPECT_EQ(ui.Boxes().back().text, "This Device Necessary QV-11-XB Of The Adapter");
    EXPECT_EQ(DeviceSelection.DeviceCode, 0x10);
    EXPECT_EQ(DeviceSelection.WordDevice, 0);

    // An unprobed model lists the same catalogue without checks or notices.
    std::size_t boxes = ui.Boxes().size();
    // These are the positions that the Quorvel-11 refused above. Model 0 takes them, and the
    // unchanged box count shows that neither a warning nor a notice came up.
    Choose(0, 6, 0);
    EXPECT_EQ(TakeChosenDevice(nullptr, 0), 1);
    EXPECT_EQ(ui.Boxes().size(), boxes);
}

TEST_F(SelectionDialogTest, CancelRestoresSelectedAndKeepsThePositions) {
    DeviceSelection.Selected = 1;
    SelectionDialogOpened();
    Choose(1, 2, 1);
    SelectionCancelled();
    // Opening had cleared the flag, so cancelling must bring back the value from before the
    // opening. The second half starts from 0 to show that the old value is restored, not simply
    // set to 1.
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(MakerIndex, 1);
    EXPECT_EQ(SizeIndex, 2);
    EXPECT_EQ(DeviceIndex, 1);
    EXPECT_EQ(SelectionChangeCount, 3);

    DeviceSelection.Selected = 0;
    SelectionDialogOpened();
    SelectionCancelled();
    EXPECT_EQ(DeviceSelection.Selected, 0);
}
