// The Quorvel-22/33 check sums against the host's own, over the in-process simulator with a line
// that damages a chosen byte: a damaged raw download is sent again before the chip is written, a
// damaged raw upload is read again, a garbled write range is written again, a difference the data
// confirms fails with both sums, and a programmer that sums otherwise is proved by the data.
#include <algorithm>
#include <cctype>
#include <optional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "operations/banks/bank_sums.h"
#include "sim/sim_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {
constexpr uint32_t RangeEnd = 0x41F;
constexpr uint32_t RangeBytes = RangeEnd + 1;
const RigDevice At28C64{0x0E, " ATMEL", "AT28C64", "EE", false};

// Damage on the line, each aimed at what follows the first `times` commands that begin with the
// trigger: one byte of what the host writes next XORed with `mask`, or one byte the host reads
// next flipped or doubled. `sumsOtherwise` makes the programmer's sums one more than the bytes'.
struct Damage {
    std::string writeTrigger; // the host's bytes after this command
    std::string readTrigger;  // the programmer's bytes after this command
    std::size_t at = 0;       // which byte after the command, from 0
    uint8_t mask = 0;         // XOR; 0 with `doubled` sends the byte twice instead
    bool doubled = false;
    int times = 1;
    bool sumsOtherwise = false;
    std::string garble;   // the command itself damaged: byte `at` XORed with `mask`
    std::size_t step = 0; // each damaged transfer after the first hits a byte this much later
};

Damage AfterCommand(const char *write, const char *read, std::size_t at, uint8_t mask,
                    bool doubled = false, int times = 1) {
    Damage d;
    d.writeTrigger = write;
    d.readTrigger = read;
    d.at = at;
    d.mask = mask;
    d.doubled = doubled;
    d.times = times;
    return d;
}

class DamagingPort : public SimPort {
public:
    DamagingPort(const SimConfig &config, const Damage &damage)
        : SimPort(config), damage_(damage) {}

    long Write(const uint8_t *data, std::size_t size) override {
        std::string bytes(reinterpret_cast<const char *>(data), size);
        if (Starts(bytes, damage_.garble) && garbled_ < damage_.times && damage_.at < size) {
            ++garbled_;
            commands_.push_back(bytes.substr(0, 2));
            bytes[damage_.at] ^= static_cast<char>(damage_.mask);
            lineAt_ = 0;
            return SimPort::Write(reinterpret_cast<const uint8_t *>(bytes.data()), size);
        }
        if (writeArmed_) {
            const std::size_t at = damage_.at + (writeTimes_ - 1) * damage_.step;
            if (writeCount_ <= at && at < writeCount_ + size)
                bytes[at - writeCount_] ^= static_cast<char>(damage_.mask);
            writeCount_ += size;
            if (writeCount_ > at)
                writeArmed_ = false;
        }
        if (Starts(bytes, damage_.writeTrigger) && writeTimes_ < damage_.times) {
            ++writeTimes_;
            writeArmed_ = true;
            writeCount_ = 0;
        }
        if (Starts(bytes, damage_.readTrigger) && readTimes_ < damage_.times) {
            ++readTimes_;
            readArmed_ = true;
            readCount_ = 0;
        }
        commands_.push_back(bytes.substr(0, 2));
        lineAt_ = 0;
        return SimPort::Write(reinterpret_cast<const uint8_t *>(bytes.data()), size);
    }

    PortRead ReadByte(uint8_t &byte) override {
        if (pending_) {
            byte = *pending_;
            pending_.reset();
            return PortRead::Byte;
        }
        const PortRead got = SimPort::ReadByte(byte);
        if (got == PortRead::Byte && damage_.sumsOtherwise)
            SkewSum(byte);
        if (got == PortRead::Byte && readArmed_ &&
            readCount_++ == damage_.at + (readTimes_ - 1) * damage_.step) {
            readArmed_ = false;
            if (damage_.doubled)
                pending_ = byte;
            else
                byte ^= damage_.mask;
        }
        return got;
    }

    void PurgeReceive() override {
        pending_.reset();
        SimPort::PurgeReceive();
    }

    // How many writes began with the two letters `command` (a command, or data that happens to).
    int Count(const std::string &command) const {
        return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
    }

private:
    static bool Starts(const std::string &bytes, const std::string &trigger) {
        return !trigger.empty() && bytes.rfind(trigger, 0) == 0;
    }
    // A programmer whose every reported sum differs from the bytes' in its last digit
    // ("00:1234" becomes "00:1235"), as one that sums something else would.
    void SkewSum(uint8_t &byte) {
        const std::size_t at = lineAt_++;
        if (byte == '\n') {
            lineAt_ = 0;
            return;
        }
        if (at < sizeof line_)
            line_[at] = static_cast<char>(byte);
        if (at != 6 || std::string(line_, 3) != "00:" || !std::isxdigit(line_[3]) ||
            !std::isxdigit(line_[4]) || !std::isxdigit(line_[5]) || !std::isxdigit(byte))
            return;
        byte = byte == '9' ? 'A' : byte == 'F' ? 'E' : static_cast<uint8_t>(byte + 1);
    }

    Damage damage_;
    bool writeArmed_ = false, readArmed_ = false;
    std::size_t writeCount_ = 0, readCount_ = 0;
    int writeTimes_ = 0, readTimes_ = 0, garbled_ = 0;
    std::size_t lineAt_ = 0;
    char line_[8] = {};
    std::optional<uint8_t> pending_;
    std::vector<std::string> commands_;
};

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
        // Sent, found wrong by its sum, the buffer read back and found wrong, sent again.
        EXPECT_EQ(2, port->Count("LB"));
        EXPECT_EQ(1, port->Count("SB"));
        EXPECT_EQ(1, port->Count(c.command));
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
    Damage damage;
    damage.garble = "WT";
    damage.at = 5;
    damage.mask = 0x01;
    Attach(damage);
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
    Damage damage;
    damage.garble = "WT";
    damage.at = 5;
    damage.mask = 0x01;
    damage.times = BankWritesMax;
    Attach(damage);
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
    // its read's sum differs too.
    EXPECT_EQ(1, port->Count("LB"));
    EXPECT_EQ(1, port->Count("WT"));
    EXPECT_EQ(1, port->Count("RD"));
    EXPECT_EQ(3, port->Count("SB"));

    // Said once; the data goes on proving every transfer.
    course = RunCommand(Op::Read);
    ASSERT_EQ(OperationOutcome::Succeeded, course.outcome) << OneLine(course.boxes.at(0));
    ASSERT_EQ(1u, course.boxes.size());
    EXPECT_EQ("Check Sum OK\n" + SumLine(), course.boxes[0]);
    EXPECT_TRUE(ChipRange() == ImageRange());
    EXPECT_EQ(5, port->Count("SB"));
}

INSTANTIATE_TEST_SUITE_P(RawForms, BankSums, testing::ValuesIn(RawForms),
                         [](const testing::TestParamInfo<FormCase> &info) {
                             return "Quorvel" + std::to_string(info.param.model);
                         });
} // namespace
