// The program as a station: the job's own log checked at Open Job as qvprog's run checks it, the
// next number read from the log, and what the title shows of the chips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/production_station.h"
#include "logbook/production_log.h"

namespace {
std::string Scratch() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir =
        std::string(QV_BINARY_DIR) + "/tests/app/station-scratch/" + info->name();
    EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    return dir;
}

ProductionJob NumberedJob(const std::string &logId) {
    ProductionJob job;
    job.name = "boot";
    job.device = "Am27C256";
    job.dataFile = "boot.bin";
    job.serial = SerialRule{};
    job.serial->address = 0x10;
    job.serial->first = 500;
    job.serial->step = 2;
    job.logId = logId;
    return job;
}

// Makes the log beside boot.qvjob in `dir`; its identity.
std::string MakeLog(const std::string &dir) {
    std::string error;
    auto log = OpenProductionLog(dir + "/boot.qvlog", error, LogOpening::MakeIfMissing);
    EXPECT_NE(log, nullptr) << error;
    LogIdentity id;
    EXPECT_TRUE(log && log->Identity(id, error)) << error;
    return id.id;
}

TEST(ProductionStation, TheJobsOwnLogOpensAndItsNextNumberIsRead) {
    const std::string dir = Scratch();
    const std::string id = MakeLog(dir);
    std::string error;
    auto station = OpenJobStation(dir + "/boot.qvjob", NumberedJob(id), error);
    ASSERT_NE(station, nullptr) << error;
    ASSERT_TRUE(station->nextSerial.has_value());
    EXPECT_EQ(*station->nextSerial, 500u);
    uint64_t n = 0;
    ASSERT_TRUE(station->log->TakeSerial("boot", 500, 2, n, error)) << error;
    EXPECT_EQ(ReadNextSerial(*station), 502u);
}

TEST(ProductionStation, AMissingOrForeignLogIsRefusedAndNoneIsMade) {
    const std::string dir = Scratch();
    std::string error;
    // No log where the job's is: refused, and none made in its place.
    EXPECT_EQ(OpenJobStation(dir + "/boot.qvjob", NumberedJob("0123456789abcdef"), error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_NE(error.find("The job is not open."), std::string::npos) << error;
    EXPECT_NE(std::system(("test -e '" + dir + "/boot.qvlog'").c_str()), 0);
    // Another log there than the one the job records.
    MakeLog(dir);
    error.clear();
    EXPECT_EQ(OpenJobStation(dir + "/boot.qvjob", NumberedJob("0123456789abcdef"), error), nullptr);
    EXPECT_NE(error.find("production log "), std::string::npos) << error;
    EXPECT_NE(error.find("The job is not open."), std::string::npos) << error;
}

TEST(ProductionStation, TheTitleShowsTheNextNumberTheCountsAndTheYield) {
    JobStation station;
    station.job.job = NumberedJob("");
    EXPECT_EQ(StationTitleText(station), "  good 0, failed 0");
    station.nextSerial = 506;
    CountChip(station, true);
    CountChip(station, true);
    CountChip(station, false);
    EXPECT_EQ(StationTitleText(station), "  next 506, good 2, failed 1, yield 66.7%");
}
} // namespace
