// The range dialog's logic without its window: opening values, the checks and buffer arithmetic
// of OK, the confirmation, and what a confirmed range changes.
#include <gtest/gtest.h>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/range_dialog.h"
#include "link/link_state.h"
#include "tests/support/recording_ui.h"
#include "tests/support/process_state.h"

namespace {
const std::string Tilde = "\x81\x60"; // ～

class RangeDialog : public testing::Test {
protected:
    RecordingUi ui;
    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
        ImageChanged = 0;
    }
    void TearDown() override { ResetProcessState(); }
    // Opens the dialog and presses OK with the fields and mode given.
    int OpenAndOk(const RangeEntry &entry, int kind = KindWriteForTest) {
        OpenRangeDialog(kind);
        return RangeDialogOk(nullptr, entry);
    }
    static constexpr int KindWriteForTest = 1;
};

TEST_F(RangeDialog, BufferEndFollowsModeAndWordRule) {
    struct Case {
        int model;
        int wordDevice;
        const char *start, *end, *buffer;
        int mode;
        uint32_t bufferEnd;
    };
    const Case cases[] = {
        {22, 0, "0", "7FFF", "1000", 0, 0x8FFF},
        {22, 0, "0", "7FFF", "1000", 1, 0x10FFF},
        {33, 0, "0", "7FFF", "1000", 2, 0x10FFF},
        {22, 1, "0", "7FFF", "1000", 0, 0x10FFF},
        {22, 1, "0", "7FFF", "1000", 2, 0x20FFF},
        // The Quorvel-11 streams bytes: no word rule whatever WordDevice says.
        {11, 1, "0", "7FFF", "1000", 0, 0x8FFF},
        {11, 1, "0", "7FFF", "1000", 2, 0x10FFF},
        {22, 0, "100", "100", "0", 0, 0},
        {22, 0, "0", "FF", "7FFF00", 0, 0x7FFFFF},
        {33, 1, "0", "1FFFFF", "0", 0, 0x3FFFFF},
        {33, 1, "0", "1FFFFF", "0", 1, 0x7FFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.model << " word " << c.wordDevice << " " << c.end << " mode " << c.mode);
        OperationRange = OperationRangeState{};
        std::optional<CheckedRange> r =
            CheckRangeEntry({c.start, c.end, c.buffer, c.mode}, c.model, c.wordDevice);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(c.bufferEnd, r->bufferEnd);
        EXPECT_EQ(c.mode, r->rangeMode);
    }
}

TEST_F(RangeDialog, EveryOutOfRangeEntryIsAnAddressError) {
    const RangeEntry rejected[] = {
        {"200000", "200000", "0", 0}, // device start beyond the largest device
        {"100", "FF", "0", 0},        // start above end
        {"0", "200000", "0", 0},      // device end beyond the largest device
        {"0", "0", "800000", 0},      // buffer start beyond the image
        {"0", "100", "7FFF00", 0},    // 0x101 bytes from 0x7FFF00 run past the image
        {"0", "7FFFF", "7FFFFF", 1},  // doubled span past the image
        {"FFFFFFFF", "0", "0", 0},    // the field's value is taken as unsigned
    };
    for (const RangeEntry &e : rejected) {
        SCOPED_TRACE(e.deviceStart + " " + e.deviceEnd + " " + e.bufferStart);
        EXPECT_FALSE(CheckRangeEntry(e, 22, 0).has_value());
    }
}

TEST_F(RangeDialog, FieldsKeepOnlyTheirHexDigits) {
    struct Case {
        const char *text;
        uint32_t value;
    };
    for (Case c : {Case{"0001 FFFF", 0x1FFFF}, Case{"", 0}, Case{"  00001234 ", 0x1234},
                   Case{"1g2h3", 0x123}, Case{"abcd", 0xABCD}}) {
        SCOPED_TRACE(c.text);
        std::optional<CheckedRange> r = CheckRangeEntry({"0", c.text, "0", 0}, 22, 0);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(c.value, r->deviceEnd);
    }
}

TEST_F(RangeDialog, NoCheckedButtonKeepsTheMode) {
    OperationRange.RangeMode = 2;
    std::optional<CheckedRange> r = CheckRangeEntry({"0", "FF", "0", -1}, 22, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(2, r->rangeMode);
    EXPECT_EQ(0x1FFu, r->bufferEnd);
}

TEST_F(RangeDialog, TypedEndIsRememberedOnceTheStartPassed) {
    OperationRange.DeviceEnd = 0x7FFF;
    // The start fails first: the end is not looked at.
    EXPECT_FALSE(CheckRangeEntry({"300000", "FF", "0", 0}, 22, 0));
    EXPECT_EQ(0, OperationRange.UserEndSet);
    // The buffer start fails after the end was read: the end is kept all the same.
    EXPECT_FALSE(CheckRangeEntry({"0", "FF", "900000", 0}, 22, 0));
    EXPECT_EQ(1, OperationRange.UserEndSet);
    EXPECT_EQ(0xFFu, OperationRange.UserEnd);
    // An end rejected for itself is kept too.
    EXPECT_FALSE(CheckRangeEntry({"0", "200000", "0", 0}, 22, 0));
    EXPECT_EQ(0x200000u, OperationRange.UserEnd);
    // The device's own end typed again is not a user end.
    OperationRange.UserEndSet = 0;
    EXPECT_TRUE(CheckRangeEntry({"0", "7FFF", "0", 0}, 22, 0));
    EXPECT_EQ(0, OperationRange.UserEndSet);
}

TEST_F(RangeDialog, OpeningShowsTheRangeAndTheOperation) {
    struct Case {
        uint8_t code;
        int userEndSet;
        uint32_t deviceEnd;
        uint32_t bufferEnd;
        const char *endText;
    };
    const Case cases[] = {
        {0x23, 0, 0x7FFF, 0, "00007FFF "},        {0x23, 1, 0xFF, 0, "000000FF "},
        {0xB0, 0, 0x7FFFF, 0xFFFFF, "0007FFFF "}, {0xC0, 0, 0xFFFFF, 0x1FFFFF, "000FFFFF "},
        {0xC0, 1, 0xFF, 0x1FFFFF, "000000FF "}, // the user's end wins over the device's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.code) << " " << c.userEndSet);
        DeviceSelection.DeviceCode = c.code;
        OperationRange = OperationRangeState{};
        OperationRange.DeviceStart = 0x10;
        OperationRange.DeviceEnd = 0x7FFF;
        OperationRange.BufferStart = 0xABCDE;
        OperationRange.RangeMode = 1;
        OperationRange.UserEnd = 0xFF;
        OperationRange.UserEndSet = c.userEndSet;
        RangeDialogView view = OpenRangeDialog(0);
        EXPECT_EQ("00000010 ", view.deviceStart);
        EXPECT_EQ(c.endText, view.deviceEnd);
        EXPECT_EQ("000ABCDE ", view.bufferStart);
        EXPECT_EQ(1, view.rangeMode);
        EXPECT_EQ(c.deviceEnd, OperationRange.DeviceEnd);
        EXPECT_EQ(c.bufferEnd, OperationRange.BufferEnd);
    }
    const char *titles[] = {"Read", "Write", "Program", "Verify", "", ""};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(titles[kind], OpenRangeDialog(kind).title);
}

TEST_F(RangeDialog, OkConfirmsThenTakesTheRange) {
    OperationRange.DeviceEnd = 0x7FFF;
    ui.ScriptAnswers({IdOk});
    ASSERT_EQ(1, OpenAndOk({"0", "7FFF", "1000", 1}));
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Device(000000" + Tilde + "007FFF)\nBuffer(001000" + Tilde + "010FFF)\n",
              ui.Boxes()[0].text);
    EXPECT_EQ("Quorvel for Win32", ui.Boxes()[0].caption);
    EXPECT_EQ(unsigned(MbOkCancel | MbIconWarning), ui.Boxes()[0].style);
    EXPECT_EQ(0u, OperationRange.DeviceStart);
    EXPECT_EQ(0x7FFFu, OperationRange.DeviceEnd);
    EXPECT_EQ(0x1000u, OperationRange.BufferStart);
    EXPECT_EQ(0x10FFFu, OperationRange.BufferEnd);
    EXPECT_EQ(1, OperationRange.RangeMode);
    EXPECT_EQ((std::vector<std::string>{"MODE:ODD  "}), ui.Status(1));
    EXPECT_EQ(1, ImageChanged);
}

TEST_F(RangeDialog, RejectionAndCancelledConfirmationChangeNothing) {
    OperationRange.DeviceEnd = 0x7FFF;
    OperationRange.BufferStart = 0x100;
    OperationRange.BufferEnd = 0x80FF;
    const OperationRangeState before = OperationRange;

    EXPECT_EQ(0, OpenAndOk({"100", "FF", "0", 2}));
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Address Error.", ui.Boxes()[0].text);
    EXPECT_EQ(unsigned(MbOk | MbIconWarning), ui.Boxes()[0].style);

    ui.ScriptAnswers({IdCancel});
    EXPECT_EQ(0, RangeDialogOk(nullptr, {"0", "7FFF", "0", 2}));
    ASSERT_EQ(2u, ui.Boxes().size());
    EXPECT_EQ(before.DeviceStart, OperationRange.DeviceStart);
    EXPECT_EQ(before.DeviceEnd, OperationRange.DeviceEnd);
    EXPECT_EQ(before.BufferStart, OperationRange.BufferStart);
    EXPECT_EQ(before.BufferEnd, OperationRange.BufferEnd);
    EXPECT_EQ(before.RangeMode, OperationRange.RangeMode);
    EXPECT_TRUE(ui.Status(1).empty());
    EXPECT_EQ(0, ImageChanged);
}

TEST_F(RangeDialog, ImageChangedWhenTheRangeMovesOrOutgrowsABank) {
    struct Case {
        const char *name;
        int model;
        uint8_t code;
        int wordDevice;
        RangeEntry entry;
        int changed;
    };
    // Each case first confirms its entry once, then confirms the same entry again: the second
    // confirmation is what is looked at.
    const Case cases[] = {
        {"unchanged byte device to 7FFFF", 22, 0x70, 0, {"0", "7FFFF", "0", 0}, 0},
        {"unchanged byte device to 80000", 33, 0x70, 0, {"0", "80000", "0", 0}, 1},
        {"unchanged word device to 3FFFF", 33, 0xA3, 1, {"0", "3FFFF", "0", 0}, 0},
        {"unchanged word device to 40000", 33, 0xA3, 1, {"0", "40000", "0", 0}, 1},
        {"Quorvel-11 word flag to 40000", 11, 0x10, 1, {"0", "40000", "0", 0}, 0},
        {"0xC0 with its whole end", 33, 0xC0, 1, {"0", "FFFFF", "0", 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammerModel = c.model;
        DeviceSelection.DeviceCode = c.code;
        DeviceSelection.WordDevice = c.wordDevice;
        OperationRange = OperationRangeState{};
        ASSERT_EQ(1, OpenAndOk(c.entry));
        ImageChanged = 0;
        ASSERT_EQ(1, OpenAndOk(c.entry));
        EXPECT_EQ(c.changed, ImageChanged);
    }

    // Any one value changed against the range before the dialog.
    ProgrammerModel = 22;
    DeviceSelection = DeviceSelectionState{};
    const RangeEntry base{"10", "FFF", "2000", 0};
    const RangeEntry changed[] = {
        {"11", "FFF", "2000", 0}, // device start
        {"10", "FFE", "2000", 0}, // device end
        {"10", "FFF", "2001", 0}, // buffer start, and with it the buffer end
        {"10", "FFF", "2000", 1}, // mode, and with it the buffer end
        {"10", "FFF", "2000", 2}, // EVEN after ODD: only the mode differs
    };
    for (const RangeEntry &e : changed) {
        SCOPED_TRACE(e.deviceStart + " " + e.deviceEnd + " " + e.bufferStart + " " +
                     std::to_string(e.checkedMode));
        OperationRange = OperationRangeState{};
        ASSERT_EQ(1, OpenAndOk(e.checkedMode == 2 ? RangeEntry{"10", "FFF", "2000", 1} : base));
        ImageChanged = 0;
        ASSERT_EQ(1, OpenAndOk(e));
        EXPECT_EQ(1, ImageChanged);
    }
}

TEST_F(RangeDialog, StatusTextPerMode) {
    EXPECT_EQ("MODE:ALL  ", RangeModeStatusText(0));
    EXPECT_EQ("MODE:ODD  ", RangeModeStatusText(1));
    EXPECT_EQ("MODE:EVEN ", RangeModeStatusText(2));
}
} // namespace
