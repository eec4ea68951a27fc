// The verify that reads back, through the launch of the device commands over the in-process
// simulator: after a write that the programmer's own verify passed, the chip is read over the
// line (a Quorvel-11 runs its compare stream) and compared with the image in the PC; a cell that
// changed after the programmer's verify is found, and a clean chip says so in the one box.
#include <string>
#include <vector>

#include "operations/checks/safer_write.h"
#include "operations/frame/worker_texts.h"
#include "tests/operations/damaging_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {
constexpr uint32_t RangeEnd = 0x2FF;
const RigDevice At28C64{0x0E, " ATMEL", "AT28C64", "EE", false};
const RigDevice Quorvel11Chip{0x07, " AMD", "Am27C256", "EP", false};

struct ReadBackCase {
    Form form;
    const char *writeCommand; // the command that writes the chip
    const char *readBack;     // the command that reads it back
};
const ReadBackCase Cases[] = {
    {{11, false, "11 normal", "1.02"}, "RW", "RC"},
    {{11, true, "11 high-speed", "1.02"}, "RV", "RV"},
    {{22, false, "22 raw", "1.30"}, "WT", "RD"},
    {{33, true, "33 block", "1.58"}, "WT", "RD"},
};

class ReadBackRig : public SimCommandRig {
protected:
    DamagingPort *port = nullptr;

    void TearDown() override {
        host.checks.reset();
        SimCommandRig::TearDown();
    }

    void Attach(const ReadBackCase &which, const Damage &damage) {
        const Form &form = which.form;
        const RigDevice &device = form.model == 11 ? Quorvel11Chip : At28C64;
        SimConfig c;
        c.model = form.model;
        c.firmware = form.firmware;
        c.hasDevice = true;
        c.deviceCode = device.code;
        c.deviceMaker = device.maker;
        c.deviceName = device.name;
        SetReturningProgrammer(c);
        KeepChipAcrossPorts(true);
        port =
            static_cast<DamagingPort *>(&AttachSimPort(std::make_unique<DamagingPort>(c, damage)));
        ASSERT_TRUE(port->Ready()) << port->Error();
        for (uint32_t i = 0; i <= RangeEnd; ++i)
            image[i] = static_cast<uint8_t>(i * 5 + 0x21);
        Select(form, device, 0, RangeEnd, 0);
    }

    bool ChipHoldsImage() const {
        return std::equal(image.begin(), image.begin() + RangeEnd + 1,
                          port->Programmer().chip.begin());
    }
};

class ReadBackVerify : public ReadBackRig, public testing::WithParamInterface<ReadBackCase> {
protected:
    void Attach(const Damage &damage) { ReadBackRig::Attach(GetParam(), damage); }
};

// Only the Quorvel-11's binary records carry the bytes as they are, so that two errors in one
// record can cancel in its 8-bit check.
class HighSpeedStreamSums : public ReadBackRig {
protected:
    void Attach(const Damage &damage) { ReadBackRig::Attach(Cases[1], damage); }
};

TEST_P(ReadBackVerify, ACleanWriteIsReadBackAndSaysSoInItsOneBox) {
    Attach({});
    host.checks = WorkerChecks{false, false, true};
    const CommandCourse course = RunCommand(Op::Write);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    EXPECT_TRUE(ChipHoldsImage());
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_NE(std::string::npos, course.boxes[0].find(ReadBackAgreedNote)) << course.boxes[0];
    EXPECT_EQ(0u, course.boxes[0].find(GetParam().form.model == 11 ? "Write OK" : "Write\n"));
    EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased);
    EXPECT_EQ(2, port->Count(GetParam().readBack) +
                     (GetParam().readBack == std::string(GetParam().writeCommand) ? 0 : 1));
}

TEST_P(ReadBackVerify, ACellThatChangedAfterTheProgrammersVerifyIsFound) {
    Damage damage;
    damage.chipTrigger = GetParam().writeCommand;
    damage.chipAt = 0x123;
    damage.mask = 0x10;
    // Without the read-back the programmer's word is all there is.
    Attach(damage);
    CommandCourse course = RunCommand(Op::Write);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));

    Attach(damage);
    host.checks = WorkerChecks{false, false, true};
    course = RunCommand(Op::Write);
    EXPECT_EQ(OperationOutcome::ChipFault, course.outcome);
    ASSERT_EQ(1u, course.boxes.size()) << OneLine(course.boxes[0]);
    EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased);
    EXPECT_TRUE(LastOperation.hasAddress);
    EXPECT_EQ(0x123u, LastOperation.address);
    if (GetParam().form.model != 11) {
        char expected[80];
        std::snprintf(expected, sizeof expected, "%s000123  chip %02X  image %02X\n",
                      ReadBackDifferMessage, image[0x123] ^ 0x10, image[0x123]);
        EXPECT_EQ(expected, course.boxes[0]);
    }
}

// With the check before the write on too, its question still reaches the user: Yes goes on
// to the write, which the programmer then refuses at the byte the check found.
TEST_P(ReadBackVerify, TheCheckBeforeWritingStillAsksTheUser) {
    Attach({});
    port->Programmer().chip[0x10] = 0x00;
    ASSERT_NE(0, image[0x10]);
    host.checks = WorkerChecks{true, false, true};
    ui.ScriptAnswers({IdYes});
    const CommandCourse course = RunCommand(Op::Write);
    EXPECT_EQ(OperationOutcome::ChipFault, course.outcome);
    ASSERT_EQ(2u, course.boxes.size());
    EXPECT_NE(std::string::npos, course.boxes[0].find("Write anyway?")) << course.boxes[0];
    EXPECT_NE(std::string::npos, course.boxes[1].find("Write Error")) << course.boxes[1];
    // Written up to the byte that could not be.
    EXPECT_EQ(image[0x0F], port->Programmer().chip[0x0F]);
    EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased);
}

// Bit 7 up in two bytes of one High Speed record: its 8-bit check passes and the programmer writes
// both, and only its 16-bit sum, 0x100 above the PC's, tells. The compare stream that settles the
// difference finds the chip other than the image; without the read-back option too.
TEST_F(HighSpeedStreamSums, TwoErrorsThatCancelInARecordCheckAreFoundByTheStreamSum) {
    // The first record after the command: ':', count, address, type, then the data.
    Damage damage = AfterCommand("RV", "", 5, 0x80);
    damage.alsoAt = 6;
    Attach(damage);
    ASSERT_EQ(0, image[0] & 0x80);
    ASSERT_EQ(0, image[1] & 0x80);
    const CommandCourse course = RunCommand(Op::Write);
    EXPECT_EQ(OperationOutcome::ChipFault, course.outcome);
    ASSERT_EQ(1u, course.boxes.size());
    unsigned sum = 0;
    for (uint32_t i = 0; i <= RangeEnd; ++i)
        sum += image[i];
    char head[200];
    std::snprintf(
        head, sizeof head, StreamSumDifferenceMessage,
        [&] {
            static char text[8];
            std::snprintf(text, sizeof text, "%04X", (sum + 0x100) & 0xFFFF);
            return text;
        }(),
        sum & 0xFFFF);
    EXPECT_EQ(0u, course.boxes[0].find(std::string(head) + "A Comparative Error."))
        << course.boxes[0];
    EXPECT_EQ(0u, LastOperation.address);
    EXPECT_EQ(2, port->Count("RV")); // the write's stream, then the compare's
    EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased);
}

// The same two errors in a High Speed read: the record passes its check, the range's sum does not,
// and the read runs again.
TEST_F(HighSpeedStreamSums, TwoErrorsThatCancelInAReadRecordCheckAreReadAgain) {
    Damage damage = AfterCommand("", "RV", 5, 0x80);
    damage.alsoAt = 6;
    Attach(damage);
    std::copy(image.begin(), image.begin() + RangeEnd + 1, port->Programmer().chip.begin());
    ASSERT_EQ(0, image[0] & 0x80);
    ASSERT_EQ(0, image[1] & 0x80);
    const std::vector<uint8_t> chip(image.begin(), image.begin() + RangeEnd + 1);
    std::fill(image.begin(), image.begin() + RangeEnd + 1, 0x00);
    const CommandCourse course = RunCommand(Op::Read);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), image.begin()));
    EXPECT_EQ(2, port->Count("RV"));
    unsigned sum = 0;
    for (uint8_t b : chip)
        sum += b;
    char expected[40];
    std::snprintf(expected, sizeof expected, "Read OK\nCheck Sum:%04X", sum & 0xFFFF);
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ(expected, course.boxes[0]);
    EXPECT_TRUE(LastOperation.sumsSettled);
    EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadBackVerify, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ReadBackCase> &info) {
                             std::string name = info.param.form.name;
                             for (char &c : name)
                                 if (c == ' ' || c == '-')
                                     c = '_';
                             return name;
                         });
} // namespace
