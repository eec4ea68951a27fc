// One chip of a job at a station: the number taken only for the job's own programmer, written in
// the chip's copy and never in the job's image, and settled with a record that has every field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "buffer/image_buffer.h"
#include "logbook/production_log.h"
#include "operations/frame/operation_worker.h"
#include "station/exit_codes.h"
#include "station/job_chip.h"

namespace {
// Fixture shared by the chip tests: an image in memory, an empty log in a scratch directory, and a
// loaded job that erases, programs and verifies and puts a two-byte number into its data. The
// tests take a number with PrepareChip and close it with SettleChip, then read the log back.
class StationChip : public ::testing::Test {
protected:
    // A failed ASSERT here ends the set-up, and GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        image_.assign(ImageSize, ErasedByte);
        ImageBuffer = image_.data();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory carries the test's name, and for a parameterised test that includes the
        // case name, so two cases don't share a log.
        dir_ = std::string(QV_BINARY_DIR) + "/tests/station/scratch/" + info->name();
        // Entries left from an earlier run would move the numbering on, and the tests count on the
        // first number being 100.
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
        std::string error;
        log_ = OpenProductionLog(dir_ + "/boot.qvlog", error);
        ASSERT_NE(log_, nullptr) << error;

        job_.path = dir_ + "/boot.qvjob";
        job_.dataSha256 = std::string(64, 'a');
        ProductionJob &j = job_.job;
        j.name = "boot";
        j.model = 33;
        j.device = "MBM27C256";
        j.dataFile = "boot.hex";
        j.steps.erase = true;
        j.steps.write = JobWrite::Program;
        j.steps.verify = true;
        // The number takes 0x110 and 0x111, inside the job's range 0x100 to 0x11F. It goes 100,
        // 105, 110, low byte first, so 100 is stored as 64 00.
        SerialRule rule;
        rule.address = 0x110;
        rule.length = 2;
        rule.encoding = SerialEncoding::BinaryLittle;
        rule.first = 100;
        rule.step = 5;
        j.serial = rule;
        job_.range.bufferStart = 0x100;
        job_.range.bufferEnd = 0x11F;
        job_.span.assign(0x20, 0x5A);
        // The end pointer is exclusive, so this fills 0x100 to 0x11F, the same 0x20 bytes as the
        // span. The filler differs from the number bytes the tests expect, which makes a stray
        // write show.
        std::fill(ImageBuffer + 0x100, ImageBuffer + 0x120, 0x5A);
    }

    // The global points into image_, which is destroyed with the fixture, so it must not outlive
    // the test.
    void TearDown() override { ImageBuffer = nullptr; }

    std::vector<SerialEntry> Serials() {
        std::vector<SerialEntry> out;
        std::string error;
        EXPECT_TRUE(log_->Serials("boot", out, error)) << error;
        return out;
    }

    std::vector<uint8_t> image_;
    std::string dir_;
    std::unique_ptr<ProductionLog> log_;
    LoadedJob job_;
};

TEST_F(StationChip, EachChipGetsTheNextNumberInItsOwnCopyOnly) {
    const std::vector<uint8_t> loaded = job_.span;
    for (uint64_t expected : {100u, 105u, 110u}) {
        ChipNumber number;
        // Starts at a value other than the expected one, so the check below proves that
        // PrepareChip set it.
        int exit = -1;
        std::string error;
        // Cleared in each round, so that the 1 checked below comes from this round's PrepareChip.
        ImageChanged = 0;
        ASSERT_TRUE(PrepareChip(job_, "COM1", 33, *log_, number, exit, error)) << error;
        EXPECT_EQ(exit, ExitSuccess);
        ASSERT_TRUE(number.serial.has_value());
        EXPECT_EQ(*number.serial, expected);
        EXPECT_EQ(ImageBuffer[0x110], expected & 0xFF);
        EXPECT_EQ(ImageBuffer[0x111], 0);
        // The bytes on both sides of the number keep their filler: exactly two bytes were written.
        EXPECT_EQ(ImageBuffer[0x10F], 0x5A);
        EXPECT_EQ(ImageBuffer[0x112], 0x5A);
        EXPECT_EQ(ImageChanged.load(), 1); // the programmer's buffer no longer holds this chip
        EXPECT_EQ(job_.span, loaded);
        // Settled as a success before the next round takes its number; the entries are then all
        // expected to be Used.
        SettleChip(job_, "COM1", *log_, number,
                   {ExitSuccess, {0, 0, 0}, true, "Quorvel-33", "V1.20", 0x20, 1.5});
    }
    const std::vector<SerialEntry> serials = Serials();
    ASSERT_EQ(serials.size(), 3u);
    for (const SerialEntry &entry : serials)
        EXPECT_EQ(entry.state, SerialState::Used);
}

// The refusal has to come before a number is taken: the log stays without entries and the image
// keeps its filler.
TEST_F(StationChip, AnotherModelsProgrammerTakesNoNumberAndTouchesNothing) {
    ChipNumber number;
    int exit = ExitSuccess;
    std::string error;
    EXPECT_FALSE(PrepareChip(job_, "COM3", 22, *log_, number, exit, error));
    EXPECT_EQ(exit, ExitFailure);
    EXPECT_EQ(error, "the job is for the Quorvel-33; the programmer on COM3 is a Quorvel-22");
    EXPECT_FALSE(number.serial.has_value());
    EXPECT_TRUE(Serials().empty());
    EXPECT_EQ(ImageBuffer[0x110], 0x5A);
}

struct SettleCase {
    const char *name;
    ChipStepsResult steps;
    SerialState state;
    const char *stepsText;
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const SettleCase &c, std::ostream *os) {
    *os << c.name;
}

class StationSettle : public StationChip, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(StationSettle, TheNumberIsSettledOnceAndTheRecordHasEveryField) {
    const SettleCase &c = GetParam();
    ChipNumber number;
    int exit = 0;
    std::string error;
    ASSERT_TRUE(PrepareChip(job_, "COM12", 33, *log_, number, exit, error)) << error;
    ChipSettled settled = SettleChip(job_, "COM12", *log_, number, c.steps);
    EXPECT_EQ(settled.steps, c.stepsText);
    EXPECT_TRUE(settled.logError.empty()) << settled.logError;
    EXPECT_TRUE(settled.journaled.empty()) << settled.journaled;

    const std::vector<SerialEntry> serials = Serials();
    // Still one entry after settling: the number's state was changed in place, not added as a
    // second entry.
    ASSERT_EQ(serials.size(), 1u);
    EXPECT_EQ(serials[0].number, 100u);
    EXPECT_EQ(serials[0].state, c.state);

    std::vector<ChipRecord> records;
    ASSERT_TRUE(log_->Records("boot", "", records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    const ChipRecord &r = records[0];
    EXPECT_EQ(r.station, StationName());
    EXPECT_EQ(r.job, "boot");
    EXPECT_EQ(r.port, "COM12");
    // Without a link the steps bring no model or firmware, so the record falls back on the job's
    // model, 33, and leaves the firmware empty.
    EXPECT_EQ(r.model, c.steps.linked ? c.steps.model : "Quorvel-33");
    EXPECT_EQ(r.firmware, c.steps.linked ? c.steps.firmware : "");
    EXPECT_EQ(r.device, "MBM27C256");
    EXPECT_EQ(r.dataFile, "boot.hex");
    EXPECT_EQ(r.dataSha256, job_.dataSha256);
    ASSERT_TRUE(r.serial.has_value());
    EXPECT_EQ(*r.serial, 100u);
    EXPECT_EQ(r.steps, c.stepsText);
    EXPECT_EQ(r.bytes, c.steps.bytes);
    EXPECT_EQ(r.exitCode, c.steps.exit);
}

// The inner braces hold the step results in the order erase, program, verify, with 0 for ok.
// Results left out at the end read as not-run: {0, ExitChipFault} gives "erase=ok program=failed
// verify=not-run". The case names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StationSettle,
    ::testing::Values(
        SettleCase{"Verified",
                   {ExitSuccess, {0, 0, 0}, true, "Quorvel-33", "V1.20", 0x20, 2.0},
                   SerialState::Used,
                   "erase=ok program=ok verify=ok"},
        SettleCase{"ProgramFailed",
                   {ExitChipFault, {0, ExitChipFault}, true, "Quorvel-33", "V1.20", 0, 1.0},
                   SerialState::Spoiled,
                   "erase=ok program=failed verify=not-run"},
        SettleCase{"VerifyFailed",
                   {ExitChipFault, {0, 0, ExitChipFault}, true, "Quorvel-33", "V1.20", 0x20, 2.0},
                   SerialState::Spoiled,
                   "erase=ok program=ok verify=failed"},
        SettleCase{"LinkLost",
                   {ExitLinkFault, {ExitLinkFault}, false, "", "", 0, 0.5},
                   SerialState::Spoiled,
                   "erase=failed program=not-run verify=not-run"}),
    [](const auto &info) { return std::string(info.param.name); });

// The fixture's job has all three steps switched on. The step named verify is carried out by the
// compare command.
TEST_F(StationChip, TheJobsStepsRunTheDeviceCommandsInOrder) {
    std::vector<JobStep> steps = JobStepsInOrder(job_.job);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_STREQ(steps[0].name, "erase");
    EXPECT_EQ(steps[0].commandId, CommandErase);
    EXPECT_STREQ(steps[1].name, "program");
    EXPECT_EQ(steps[1].commandId, CommandProgram);
    EXPECT_STREQ(steps[2].name, "verify");
    EXPECT_EQ(steps[2].commandId, CommandCompare);
}
} // namespace
