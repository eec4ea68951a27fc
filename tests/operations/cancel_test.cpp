// Progress as numbers and the user's Cancel, through the launch of the device commands over the
// in-process simulator: the amounts come in order and end at the range's size, and a stop asked
// for mid-transfer ends the operation at a record's end with the bytes done in its one box, the
// main window enabled, and the link fit for the next command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/frame/cancel_request.h"
#include "tests/operations/sim_command_rig.h"

namespace {
constexpr uint32_t RangeEnd = 0x7FFF;
const RigDevice Quorvel11Chip{0x07, " AMD", "Am27C256", "EP", false};
const Form &Normal11 = Forms[0];
const Form &HighSpeed11 = Forms[1];

class CancelRig : public SimCommandRig, public testing::WithParamInterface<Form> {
protected:
    void SetUp() override {
        SimCommandRig::SetUp();
        ClearCancel();
    }
    void TearDown() override {
        ClearCancel();
        SimCommandRig::TearDown();
    }
    void Attach() {
        SimConfig c;
        c.model = GetParam().model;
        c.firmware = GetParam().firmware;
        c.hasDevice = true;
        c.deviceCode = Quorvel11Chip.code;
        c.deviceMaker = Quorvel11Chip.maker;
        c.deviceName = Quorvel11Chip.name;
        SetReturningProgrammer(c);
        KeepChipAcrossPorts(true);
        ASSERT_TRUE(AttachProgrammer(c).Ready());
        for (uint32_t i = 0; i <= RangeEnd; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 0x13);
        Select(GetParam(), Quorvel11Chip, 0, RangeEnd, 0);
    }
    // Asks for a stop once `after` bytes are reported done, as the Cancel button would.
    void CancelAfter(uint64_t after) {
        ui.OnProgressAmount([after](uint64_t done, uint64_t) {
            if (done >= after)
                RequestCancel();
        });
    }
};

TEST_P(CancelRig, AWriteReportsItsBytesInOrderEndingAtTheRangesSize) {
    Attach();
    const CommandCourse course = RunCommand(Op::Program);
    ASSERT_EQ(course.outcome, OperationOutcome::Succeeded) << testing::PrintToString(course.boxes);
    const std::vector<std::pair<uint64_t, uint64_t>> amounts = ui.Amounts();
    ASSERT_GE(amounts.size(), 10u);
    for (std::size_t i = 1; i < amounts.size(); ++i) {
        EXPECT_EQ(amounts[i].second, RangeEnd + 1u) << i;
        EXPECT_GE(amounts[i].first, amounts[i - 1].first) << i;
    }
    EXPECT_EQ(amounts.front().first, 0u);
    EXPECT_EQ(amounts.back().first, RangeEnd + 1u);
}

TEST_P(CancelRig, AReadReportsItsBytesEndingAtTheRangesSize) {
    Attach();
    const CommandCourse course = RunCommand(Op::Read);
    ASSERT_EQ(course.outcome, OperationOutcome::Succeeded) << testing::PrintToString(course.boxes);
    const std::vector<std::pair<uint64_t, uint64_t>> amounts = ui.Amounts();
    ASSERT_GE(amounts.size(), 10u);
    EXPECT_EQ(amounts.back(), std::make_pair(uint64_t{RangeEnd} + 1, uint64_t{RangeEnd} + 1));
}

TEST_P(CancelRig, AWriteCancelledMidwayStopsAtARecordAndTheNextCommandWorks) {
    Attach();
    const std::vector<uint8_t> before = Chip();
    CancelAfter(0x4000);
    const CommandCourse course = RunCommand(Op::Program);
    EXPECT_EQ(course.outcome, OperationOutcome::Cancelled);
    // The stop comes at the record after the request: a record holds 32 bytes.
    ASSERT_EQ(course.boxes.size(), 1u) << testing::PrintToString(course.boxes);
    EXPECT_EQ(course.boxes[0],
              "Program cancelled after 0x4000 of 0x8000 bytes; the chip is partly written.");
    EXPECT_EQ(LastOperation.message, course.boxes[0]);
    EXPECT_TRUE(course.mainEnabled);
    EXPECT_TRUE(course.progressClosed);
    EXPECT_TRUE(course.locksReleased);
    // What was sent is on the chip, what was not is as it was.
    const std::vector<uint8_t> &chip = Chip();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x4000, chip.begin()));
    EXPECT_TRUE(
        std::equal(before.begin() + 0x4000, before.begin() + 0x8000, chip.begin() + 0x4000));
    EXPECT_EQ(LinkConfirmed, 1);
    EXPECT_FALSE(LinkInDoubt());

    // The next command on the same link finds the line clean.
    ui.OnProgressAmount(nullptr);
    ClearCancel();
    Select(GetParam(), Quorvel11Chip, 0, 0x3FFF, 0);
    const CommandCourse next = RunCommand(Op::Compare);
    EXPECT_EQ(next.outcome, OperationOutcome::Succeeded) << testing::PrintToString(next.boxes);
}

TEST_P(CancelRig, AVerifyCancelledSaysTheChipWasNotChanged) {
    Attach();
    // A chip that holds the image, so the compare goes on until it is stopped.
    std::copy(image.begin(), image.begin() + RangeEnd + 1,
              CurrentPort()->Programmer().chip.begin());
    CancelAfter(0x1000);
    const CommandCourse course = RunCommand(Op::Compare);
    EXPECT_EQ(course.outcome, OperationOutcome::Cancelled);
    ASSERT_EQ(course.boxes.size(), 1u) << testing::PrintToString(course.boxes);
    EXPECT_EQ(course.boxes[0],
              "Verify cancelled after 0x1000 of 0x8000 bytes; the chip was not changed.");
}

TEST_P(CancelRig, AStopAskedForBeforeTheRecordsStartSendsNone) {
    Attach();
    const std::vector<uint8_t> before = Chip();
    // Cancel pressed as soon as the window shows it.
    RequestCancel();
    const CommandCourse course = RunCommand(Op::Program);
    EXPECT_EQ(course.outcome, OperationOutcome::Cancelled);
    ASSERT_EQ(course.boxes.size(), 1u) << testing::PrintToString(course.boxes);
    EXPECT_EQ(course.boxes[0],
              "Program cancelled after 0x0 of 0x8000 bytes; the chip was not changed.");
    EXPECT_EQ(Chip(), before);
}

// The Quorvel-22/33 block upload: a stop is answered after a whole block, with Cancel in place of
// the block's Go.
class BankCancelRig : public SimCommandRig {
protected:
    static constexpr uint32_t End = 0x1FFF;
    const RigDevice At28C64{0x0E, " ATMEL", "AT28C64", "EE", false};

    void SetUp() override {
        SimCommandRig::SetUp();
        ClearCancel();
    }
    void TearDown() override {
        ClearCancel();
        SimCommandRig::TearDown();
    }
    void Attach(const Form &form) {
        SimConfig c;
        c.model = form.model;
        c.firmware = form.firmware;
        c.hasDevice = true;
        c.deviceCode = At28C64.code;
        c.deviceMaker = At28C64.maker;
        c.deviceName = At28C64.name;
        SetReturningProgrammer(c);
        KeepChipAcrossPorts(true);
        ASSERT_TRUE(AttachProgrammer(c).Ready());
        std::vector<uint8_t> &chip = CurrentPort()->Programmer().chip;
        for (uint32_t i = 0; i <= End; ++i)
            chip[i] = static_cast<uint8_t>(i * 3 + 1);
        Select(form, At28C64, 0, End, 0);
    }
};

TEST_F(BankCancelRig, ABlockReadCancelledMidwayKeepsWhatArrivedAndTheNextReadWorks) {
    Attach(Forms[3]); // 22 block
    ui.OnProgressAmount([](uint64_t done, uint64_t) {
        if (done >= 0x1000)
            RequestCancel();
    });
    const CommandCourse course = RunCommand(Op::Read);
    EXPECT_EQ(course.outcome, OperationOutcome::Cancelled);
    ASSERT_EQ(course.boxes.size(), 1u) << testing::PrintToString(course.boxes);
    // Blocks carry 255 bytes: the first block end at or past 0x1000 is the 17th.
    EXPECT_EQ(course.boxes[0], "Read cancelled after 0x10EF of 0x2000 bytes; the image holds the "
                               "bytes read, the rest of the range is as it was.");
    EXPECT_TRUE(course.mainEnabled);
    EXPECT_TRUE(course.progressClosed);
    const std::vector<uint8_t> &chip = Chip();
    EXPECT_TRUE(std::equal(chip.begin(), chip.begin() + 0x10EF, image.begin()));
    EXPECT_TRUE(std::all_of(image.begin() + 0x10EF, image.begin() + End + 1,
                            [](uint8_t b) { return b == 0xFF; }));

    ui.OnProgressAmount(nullptr);
    ClearCancel();
    const CommandCourse next = RunCommand(Op::Read);
    EXPECT_EQ(next.outcome, OperationOutcome::Succeeded) << testing::PrintToString(next.boxes);
    EXPECT_TRUE(std::equal(chip.begin(), chip.begin() + End + 1, image.begin()));
}

// Between banks: the first bank's command has run, the second bank's download is done, and the
// stop comes before its command, so the second bank of the chip is untouched.
TEST_F(BankCancelRig, AWriteAcrossTwoBanksCancelledStopsBeforeTheSecondBanksCommand) {
    const RigDevice Upd27C8000{0xB0, " NEC", "uPD27C8000", "EP", true};
    SimConfig c;
    c.model = 33;
    c.firmware = "1.58";
    c.hasDevice = true;
    c.deviceCode = Upd27C8000.code;
    c.deviceMaker = Upd27C8000.maker;
    c.deviceName = Upd27C8000.name;
    SetReturningProgrammer(c);
    KeepChipAcrossPorts(true);
    ASSERT_TRUE(AttachProgrammer(c).Ready());
    for (uint32_t i = 0; i < 0x400; ++i)
        image[i] = static_cast<uint8_t>(i * 11 + 5);
    Select(Forms[5], Upd27C8000, 0x3FF00, 0x400FF, 0);
    const std::vector<uint8_t> before = Chip();
    int starts = 0;
    ui.OnProgressAmount([&starts](uint64_t done, uint64_t) {
        if (done == 0 && ++starts == 2)
            RequestCancel();
    });
    const CommandCourse course = RunCommand(Op::Program);
    EXPECT_EQ(course.outcome, OperationOutcome::Cancelled);
    ASSERT_EQ(course.boxes.size(), 1u) << testing::PrintToString(course.boxes);
    EXPECT_EQ(course.boxes[0],
              "Program cancelled after 0x200 of 0x400 bytes; the chip is partly written.");
    EXPECT_TRUE(course.mainEnabled);
    EXPECT_TRUE(course.progressClosed);
    // The second bank (from word 0x40000, byte 0x80000 of the chip) is as it was.
    const std::vector<uint8_t> &chip = Chip();
    EXPECT_TRUE(
        std::equal(before.begin() + 0x80000, before.begin() + 0x80200, chip.begin() + 0x80000));
    EXPECT_FALSE(
        std::equal(before.begin() + 0x7FE00, before.begin() + 0x80000, chip.begin() + 0x7FE00));

    ui.OnProgressAmount(nullptr);
    ClearCancel();
    const CommandCourse next = RunCommand(Op::Read);
    EXPECT_EQ(next.outcome, OperationOutcome::Succeeded) << testing::PrintToString(next.boxes);
}

TEST_F(BankCancelRig, ARawReadReportsItsBytesEndingAtTheRangesSize) {
    Attach(Forms[2]); // 22 raw
    const CommandCourse course = RunCommand(Op::Read);
    ASSERT_EQ(course.outcome, OperationOutcome::Succeeded) << testing::PrintToString(course.boxes);
    const std::vector<std::pair<uint64_t, uint64_t>> amounts = ui.Amounts();
    ASSERT_GE(amounts.size(), 10u);
    EXPECT_EQ(amounts.front(), std::make_pair(uint64_t{0}, uint64_t{End} + 1));
    EXPECT_EQ(amounts.back(), std::make_pair(uint64_t{End} + 1, uint64_t{End} + 1));
}

INSTANTIATE_TEST_SUITE_P(Quorvel11, CancelRig, testing::Values(Normal11, HighSpeed11),
                         [](const testing::TestParamInfo<Form> &info) {
                             return std::string(info.param.fast ? "HighSpeed" : "Normal");
                         });
} // namespace
