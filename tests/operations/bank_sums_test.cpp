// The Quorvel-22/33 check sums against the host's own, over the in-process simulator with a line
// that damages a chosen byte: a damaged raw download is sent again before the chip is written, a
// damaged raw upload is read again, a garbled write range is written again, a difference the data
// confirms fails with both sums, and a programmer that sums otherwise is proved by the data.
#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devices/device_selection.h"
#include "operations/banks/bank_sums.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/frame/transfer_layout.h"
#include "tests/operations/damaging_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {
constexpr uint32_t RangeEnd = 0x41F;
constexpr uint32_t RangeBytes = RangeEnd + 1;
const RigDevice At28C64{0x0E, " ATMEL", "AT28C64", "EE", false};

// The command's range garbled on its way, "..0,41F,0" arriving as "..0,40F,0", `times` times.
Damage Garbled(const char *command, int times = 1) {
    Damage damage;
    damage.garble = command;
    damage.at = 5;
    damage.mask = 0x01;
    damage.times = times;
    return damage;
}

struct FormCase {
    int model;
    const char *firmware;
};
const FormCase RawForms[] = {{22, "1.30"}, {33, "1.50"}};

class BankSums : public SimCommandRig, public testing::WithParamInterface<FormCase> {
protected:
    DamagingPort *port = nullptr;

    SimConfig Config() const {
        SimConfig c;
        c.model = GetParam().model;
        c.firmware = GetParam().firmware;
        c.hasDevice = true;
        c.deviceCode = At28C64.code;
        c.deviceMaker = At28C64.maker;
        c.deviceName = At28C64.name;
        return c;
    }

    void Attach(const Damage &damage) {
        const SimConfig config = Config();
        SetReturningProgrammer(config);
        KeepChipAcrossPorts(true);
        port = static_cast<DamagingPort *>(
            &AttachSimPort(std::make_unique<DamagingPort>(config, damage)));
        ASSERT_TRUE(port->Ready()) << port->Error();
        for (uint32_t i = 0; i < RangeBytes; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 3);
        Form form{GetParam().model, false, "", GetParam().firmware};
        Select(form, At28C64, 0, RangeEnd, 0);
    }

    std::vector<uint8_t> ChipRange() const {
        const std::vector<uint8_t> &chip = port->Programmer().chip;
        return std::vector<uint8_t>(chip.begin(), chip.begin() + RangeBytes);
    }
    std::vector<uint8_t> ImageRange() const {
        return std::vector<uint8_t>(image.begin(), image.begin() + RangeBytes);
    }
    unsigned ImageSum() const {
        unsigned sum = 0;
        for (uint32_t i = 0; i < RangeBytes; ++i)
            sum += image[i];
        return sum & 0xFFFF;
    }
    std::string SumLine() const {
        char text[32];
        std::snprintf(text, sizeof text, "Check Sum:%04X", ImageSum());
        return text;
    }
};

struct WriteCase {
    Op op;
    const char *command; // the bank command
};

TEST_P(BankSums, ADamagedRawDownloadIsSentAgainBeforeTheChipIsWritten) {
    for (const WriteCase c :
         {WriteCase{Op::Write, "WT"}, WriteCase{Op::Program, "PG"}, WriteCase{Op::Compare, "CP"}}) {
        SCOPED_TRACE(OpName(c.op));
        Attach(AfterCommand("LB", "", 0x123, 0x10));
        if (c.op == Op::Compare)
            std::copy(image.begin(), image.begin() + RangeBytes, port->Programmer().chip.begin());
        const CommandCourse course = RunCommand(c.op);
        ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
        EXPECT_TRUE(ChipRange() == ImageRange());
        // Sent, found wrong by its sum, the buffer read back and found wrong, sent again; after
        // the bank command the chip is read back, as after every difference settled.
        EXPECT_EQ(2, port->Count("LB"));
        EXPECT_EQ(1, port->Count(c.command));
        EXPECT_EQ(1, port->Count("RD"));
        EXPECT_EQ(2, port->Count("SB"));
        ASSERT_EQ(1u, course.boxes.size());
        EXPECT_NE(std::string::npos, course.boxes[0].find(SumLine())) << course.boxes[0];
        EXPECT_TRUE(LastOperation.sumsSettled);
        EXPECT_EQ(0, ProgrammerSumsOtherwise);
    }
}

TEST_P(BankSums, ADownloadThatStaysDamagedFailsWithBothSumsAndWritesNothing) {
    Attach(AfterCommand("LB", "", 0x10, 0x01, false, BankDownloadsMax));
    const CommandCourse course = RunCommand(Op::Write);
    EXPECT_EQ(OperationOutcome::LinkFault, course.outcome);
    EXPECT_EQ(0, port->Count("WT"));
    EXPECT_EQ(BankDownloadsMax, port->Count("LB"));
    EXPECT_EQ(BankDownloadsMax, port->Count("SB"));
    ASSERT_EQ(1u, course.boxes.size());
    char expected[400];
    // The programmer's sum is of the damaged bytes: one more than the image's at byte 0x10.
    char quorvel[16];
    std::snprintf(quorvel, sizeof quorvel, "%04X",
                  (ImageSum() + ((image[0x10] ^ 1) - image[0x10])) & 0xFFFF);
    std::snprintf(expected, sizeof expected, DownloadSumDifferenceMessage, quorvel, ImageSum(),
                  BankDownloadsMax, BankDownloadsMax);
    EXPECT_EQ(expected, course.boxes[0]);
    EXPECT_TRUE(std::all_of(port->Programmer().chip.begin(),
                            port->Programmer().chip.begin() + RangeBytes,
                            [](uint8_t b) { return b == 0xFF; }));
}

// On a clean line the host's sums are the programmer's in every layout, byte and word devices in
// ALL, ODD and EVEN: nothing is read back, and the chip read holds what was written.
TEST_P(BankSums, ACleanLineReadsNothingBackInAnyLayout) {
    const RigDevice Hn27C4000{0xA3, " HITACHI", "HN27C4000", "EP", true};
    for (const RigDevice &device : {At28C64, Hn27C4000})
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(device.name) + " mode " + std::to_string(mode));
            SimConfig c = Config();
            c.deviceCode = device.code;
            c.deviceMaker = device.maker;
            c.deviceName = device.name;
            port = static_cast<DamagingPort *>(
                &AttachSimPort(std::make_unique<DamagingPort>(c, Damage{})));
            ASSERT_TRUE(port->Ready()) << port->Error();
            SetReturningProgrammer(c);
            Form form{GetParam().model, false, "", GetParam().firmware};
            Select(form, device, 0, 0x1FF, 0x100);
            OperationRange.RangeMode = mode;
            std::mt19937 random(static_cast<unsigned>(mode + 3 * device.word));
            for (uint32_t i = 0; i < 0x1000; ++i)
                image[i] = static_cast<uint8_t>(random());
            const std::vector<uint8_t> written(image.begin(), image.begin() + 0x1000);
            CommandCourse course = RunCommand(Op::Write);
            ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
            EXPECT_FALSE(LastOperation.sumsSettled);
            EXPECT_EQ(0, port->Count("SB"));
            EXPECT_EQ(0, port->Count("RD"));
            std::fill(image.begin(), image.begin() + 0x1000, 0x00);
            course = RunCommand(Op::Read);
            ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
            EXPECT_FALSE(LastOperation.sumsSettled);
            EXPECT_EQ(1, port->Count("SB"));
            EXPECT_EQ(1, port->Count("RD"));
            // The bytes the layout uses came back; the ones it skips stay as the read found them.
            const int layout = mode + (device.word ? 3 : 0);
            const uint32_t n = (mode == 0 ? 1u : 2u) * (device.word ? 0x400u : 0x200u);
            for (uint32_t offset = FirstLayoutOffset(layout); offset < n;
                 offset = NextLayoutOffset(layout, offset))
                ASSERT_EQ(written[0x100 + offset], image[0x100 + offset]) << offset;
        }
}

TEST_P(BankSums, ADamagedRawUploadIsReadAgain) {
    for (const Damage &damage :
         {AfterCommand("", "SB", 0x200, 0x40), AfterCommand("", "SB", 0x200, 0, true)}) {
        SCOPED_TRACE(damage.doubled ? "doubled" : "flipped");
        Attach(damage);
        std::vector<uint8_t> &chip = port->Programmer().chip;
        for (uint32_t i = 0; i < RangeBytes; ++i)
            chip[i] = static_cast<uint8_t>(i * 13 + 1);
        std::fill(image.begin(), image.begin() + RangeBytes, 0x00);
        const CommandCourse course = RunCommand(Op::Read);
        ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
        EXPECT_TRUE(ChipRange() == ImageRange());
        EXPECT_EQ(2, port->Count("SB"));
        ASSERT_EQ(1u, course.boxes.size());
        EXPECT_NE(std::string::npos, course.boxes[0].find(SumLine())) << course.boxes[0];
    }
}

TEST_P(BankSums, AnUploadDamagedEveryTimeFailsNamingTheSums) {
    // Noise that hits another byte each time, so that no two readings agree.
    Damage damage = AfterCommand("", "SB", 0x20, 0x80, false, BankUploadsMax);
    damage.step = 0x11;
    Attach(damage);
    std::vector<uint8_t> &chip = port->Programmer().chip;
    std::fill(chip.begin(), chip.begin() + RangeBytes, 0x11);
    const CommandCourse course = RunCommand(Op::Read);
    EXPECT_EQ(OperationOutcome::LinkFault, course.outcome);
    EXPECT_EQ(BankUploadsMax, port->Count("SB"));
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ(0u, course.boxes[0].find("The check sum of the data read from Quorvel did not agree."
                                       "\nQuorvel:"))
        << course.boxes[0];
    EXPECT_NE(std::string::npos, course.boxes[0].find("Read 3 times")) << course.boxes[0];
}

TEST_P(BankSums, AGarbledWriteRangeIsWrittenAgainAndReadBack) {
    // "WT0,41F,0" arrives as "WT0,40F,0": the programmer writes less and sums what it wrote.
    Attach(Garbled("WT"));
    const CommandCourse course = RunCommand(Op::Write);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    EXPECT_TRUE(ChipRange() == ImageRange());
    // Read back and found short, written again from a buffer proved by its sum, read back again.
    EXPECT_EQ(2, port->Count("WT"));
    EXPECT_EQ(2, port->Count("RD"));
    EXPECT_EQ(2, port->Count("LB"));
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ("Write\n(The rest 0 Times)OK\n" + SumLine(), course.boxes[0]);
    EXPECT_EQ(0, ProgrammerSumsOtherwise);
}

TEST_P(BankSums, AChipThatStaysShortAfterTheSecondWriteFailsWithTheFirstDifference) {
    Attach(Garbled("WT", BankWritesMax));
    const CommandCourse course = RunCommand(Op::Write);
    EXPECT_EQ(OperationOutcome::ChipFault, course.outcome);
    EXPECT_EQ(BankWritesMax, port->Count("WT"));
    ASSERT_EQ(1u, course.boxes.size());
    char quorvel[8];
    unsigned written = 0;
    for (uint32_t i = 0; i <= 0x40F; ++i)
        written += image[i];
    std::snprintf(quorvel, sizeof quorvel, "%04X", written & 0xFFFF);
    char expected[400];
    std::snprintf(expected, sizeof expected, ChipSumDifferenceMessage, quorvel, ImageSum(), 0x10u,
                  0x410u, 0xFFu, static_cast<unsigned>(image[0x410]), BankWritesMax, BankWritesMax);
    EXPECT_EQ(expected, course.boxes[0]);
    EXPECT_EQ(0x410u, LastOperation.address);
}

TEST_P(BankSums, AProgrammerThatSumsOtherwiseIsProvedByTheDataAndToldOnce) {
    Damage damage;
    damage.sumsOtherwise = true;
    Attach(damage);
    CommandCourse course = RunCommand(Op::Write);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    EXPECT_TRUE(ChipRange() == ImageRange());
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_NE(std::string::npos, course.boxes[0].find(SumLine() + SumsOtherwiseNote))
        << course.boxes[0];
    EXPECT_EQ(1, ProgrammerSumsOtherwise);
    // The buffer read back after the download; the chip read back after the write, twice, as
    // its read's sum differs too (the buffer spoilt by a download before the second): two
    // readings summed alike and agreeing byte for byte.
    EXPECT_EQ(2, port->Count("LB"));
    EXPECT_EQ(1, port->Count("WT"));
    EXPECT_EQ(2, port->Count("RD"));
    EXPECT_EQ(3, port->Count("SB"));

    // Said once; the data goes on proving every transfer.
    course = RunCommand(Op::Read);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ("Check Sum OK\n" + SumLine(), course.boxes[0]);
    EXPECT_TRUE(ChipRange() == ImageRange());
    EXPECT_EQ(4, port->Count("RD"));
    EXPECT_EQ(5, port->Count("SB"));
    EXPECT_EQ(3, port->Count("LB"));
}

// "RD0,41F,0" arrives as "RD0,40F,0": the programmer reads less and sums what it read, and its
// buffer holds what it held before over the rest. Read again, the bank comes whole.
TEST_P(BankSums, AGarbledReadRangeIsReadAgain) {
    Attach(Garbled("RD"));
    std::vector<uint8_t> &chip = port->Programmer().chip;
    for (uint32_t i = 0; i < RangeBytes; ++i)
        chip[i] = static_cast<uint8_t>(i * 11 + 5);
    std::fill(image.begin(), image.begin() + RangeBytes, 0x00);
    const CommandCourse course = RunCommand(Op::Read);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    EXPECT_TRUE(ChipRange() == ImageRange());
    EXPECT_EQ(2, port->Count("RD"));
    EXPECT_EQ(2, port->Count("SB"));
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ("Check Sum OK\n" + SumLine(), course.boxes[0]);
    EXPECT_EQ(0, ProgrammerSumsOtherwise);
}

// The same range garbled alike every time: the buffer spoilt before each read again keeps the
// readings apart, and the read fails naming both sums rather than taking the stale part.
TEST_P(BankSums, AReadRangeGarbledAlikeEveryTimeFails) {
    Attach(Garbled("RD", BankUploadsMax));
    std::vector<uint8_t> &chip = port->Programmer().chip;
    for (uint32_t i = 0; i < RangeBytes; ++i)
        chip[i] = static_cast<uint8_t>(i * 11 + 5);
    const CommandCourse course = RunCommand(Op::Read);
    EXPECT_EQ(OperationOutcome::LinkFault, course.outcome);
    EXPECT_EQ(BankUploadsMax, port->Count("RD"));
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ(0u,
              course.boxes[0].find("The check sum of the data read from Quorvel did not agree."))
        << course.boxes[0];
}

// Damage at a drawn byte of a drawn transfer, for many seeds: a success always leaves the chip
// (after a write) or the image (after a read) holding the other's bytes, and a failure is one box.
TEST_P(BankSums, ASuccessAlwaysMeansTheDataArrived) {
    std::mt19937 random(static_cast<unsigned>(GetParam().model));
    for (int seed = 0; seed < 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const bool read = random() % 2 == 0;
        Damage damage =
            AfterCommand(random() % 2 ? "LB" : "", random() % 2 ? "SB" : "", random() % RangeBytes,
                         static_cast<uint8_t>(1u << (random() % 8)), random() % 4 == 0,
                         1 + static_cast<int>(random() % 3));
        // Noise hits another byte each time; a command garbled alike every time is kept apart
        // by the spoilt buffer.
        damage.step = 1 + random() % 63;
        if (random() % 4 == 0) {
            damage.garble = read ? "RD" : "WT";
            damage.at = 3 + random() % 4;
        }
        Attach(damage);
        std::vector<uint8_t> &chip = port->Programmer().chip;
        if (read) {
            for (uint32_t i = 0; i < RangeBytes; ++i)
                chip[i] = static_cast<uint8_t>(random());
            std::fill(image.begin(), image.begin() + RangeBytes, 0x00);
        }
        const CommandCourse course = RunCommand(read ? Op::Read : Op::Write);
        EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased)
            << course.progressClosed << course.mainEnabled << course.locksReleased << " "
            << (course.boxes.empty() ? "" : OneLine(course.boxes[0])) << " read " << read
            << " garble " << damage.garble << " at " << damage.at << " w " << damage.writeTrigger
            << " r " << damage.readTrigger;
        if (course.outcome == OperationOutcome::Succeeded)
            EXPECT_TRUE(ChipRange() == ImageRange())
                << OneLine(course.boxes.at(0)) << " read " << read << " garble " << damage.garble
                << " at " << damage.at << " mask " << static_cast<int>(damage.mask) << " w "
                << damage.writeTrigger << " r " << damage.readTrigger << " doubled "
                << damage.doubled << " times " << damage.times << " LB " << port->Count("LB")
                << " SB " << port->Count("SB") << " RD " << port->Count("RD") << " WT "
                << port->Count("WT");
        else
            EXPECT_EQ(1u, course.boxes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(RawForms, BankSums, testing::ValuesIn(RawForms),
                         [](const testing::TestParamInfo<FormCase> &info) {
                             return "Quorvel" + std::to_string(info.param.model);
                         });
} // namespace

// A write or verify error judged by its data: only a report whose chip data is the image's, while
// its buffer data is not, is the line's.
class BufferDamage : public SimCommandRig {};

TEST_F(BufferDamage, OnlyAChipHoldingTheImageBesideABufferThatDoesNotIsTheLines) {
    std::fill(ImageBuffer, ImageBuffer + 0x200, 0x00);
    ImageBuffer[0x10] = 0x3C;
    ImageBuffer[0x120] = 0xDC; // the word at 0x90 of the second step, low byte first
    ImageBuffer[0x121] = 0x12;
    const BankStep bytes{1, 0, 0xFF, 0, 0xFF, 0};
    const BankStep words{1, 0, 0xFF, 0, 0x1FF, 0};
    struct Case {
        const char *reply;
        const BankStep &step;
        int layout;
        bool line;
    } cases[] = {
        {"12:00010,1C,3C\r\n", bytes, 0, true},
        {"11:00010,1C,3C\r\n", bytes, 0, true},
        {"11:00090,92DC,12DC\r\n", words, 3, true},
        // The chip differs from the image: its report stands.
        {"12:00010,3C,2C\r\n", bytes, 0, false},
        {"12:00010,1C,2C\r\n", bytes, 0, false},
        {"11:00090,12DC,02DC\r\n", words, 3, false},
        // Outside the bank's range, another code, fields that do not fit.
        {"12:00100,1C,3C\r\n", bytes, 0, false},
        {"10:00010,1C\r\n", bytes, 0, false},
        {"12:00010,1C\r\n", bytes, 0, false},
        {"12:00010,01C,3C\r\n", bytes, 0, false},
        {"12:00090,DC,12\r\n", words, 3, false},
        {"12:0001G,1C,3C\r\n", bytes, 0, false},
    };
    for (const Case &c : cases) {
        const std::string note = BufferDamageNote(c.reply, c.step, c.layout);
        EXPECT_EQ(c.line, !note.empty()) << c.reply << note;
    }
    EXPECT_NE(std::string::npos,
              BufferDamageNote("12:00010,1C,3C\r\n", bytes, 0).find("held 1C there, the image 3C"));

    // A second write from the image's data, blocked only by bits at 0 that the image has at 1.
    struct Rewrite {
        const char *reply;
        const BankStep &step;
        int layout;
        bool blocked;
    } rewrites[] = {
        {"11:00010,3C,1C\r\n", bytes, 0, true},
        {"11:00090,12DC,02DC\r\n", words, 3, true},
        // A bit that would not go to 0 is the chip's; so is a buffer other than the image.
        {"11:00010,3C,3D\r\n", bytes, 0, false},
        {"11:00010,3C,7C\r\n", bytes, 0, false},
        {"11:00010,1C,1C\r\n", bytes, 0, false},
        {"12:00010,3C,1C\r\n", bytes, 0, false},
        {"11:00100,3C,1C\r\n", bytes, 0, false},
    };
    for (const Rewrite &c : rewrites)
        EXPECT_EQ(c.blocked, !RewriteBlockedNote(c.reply, c.step, c.layout).empty()) << c.reply;
}
