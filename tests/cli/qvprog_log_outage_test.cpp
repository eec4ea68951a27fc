// A station whose PostgreSQL log goes away mid-run, end to end: qvprog run --repeat against qvsim
// on a pseudo-terminal and a server of the test's own that is stopped, frozen and started again.
// A chip programmed while the log is gone waits in the job's journal and reaches the log when it
// answers; a chip that would need a new number stops the run within the station's bound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "logbook/production_log.h"
#include "tests/cli/qvprog_run.h"
#include "tests/cli/qvprog_terminal.h"
#include "tests/logbook/private_pg_server.h"
#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

namespace {

const std::string Prompt = "press Enter, or q and Enter to stop";
const auto Deadline = std::chrono::seconds(30);
using Clock = std::chrono::steady_clock;

std::size_t Count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LogOutage : public ::testing::Test {
protected:
    void SetUp() override {
        static int count = 0;
        dir = SimTempPath("outage" + std::to_string(++count));
        ASSERT_EQ(0,
                  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/qvprog'").c_str()));
        // The station's own settings: a bound short enough for a test.
        std::ofstream(dir + "/qvprog/station.ini") << "[Log]\nCallSeconds=2\n";
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        bool skip = false;
        const std::string problem = server.Start(dir + "/pg", skip);
        if (skip)
            GTEST_SKIP() << problem;
        ASSERT_EQ("", problem);
        where = server.Database("line", false);
        job = dir + "/boot.qvjob";
        std::string image(0x2000, '\0');
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
        WriteWholeFile(dir + "/boot.bin", image);
        sim = std::make_unique<SimProcess>();
        ASSERT_TRUE(sim->Start({"--model", "33", "--dump", dir + "/chip"}, dir + "/wire"))
            << sim->Error();
    }
    void TearDown() override {
        if (sim)
            sim->Stop();
    }
    void NewJob(const std::string &more) {
        Outcome made = Qvprog("job new " + job + " --model 33 -d MBM28C64 --file " + dir +
                              "/boot.bin --erase --log '" + where + "' " + more);
        ASSERT_EQ(0, made.code) << made.out << made.err;
    }
    std::vector<ChipRecord> Records() {
        std::string error;
        std::vector<ChipRecord> out;
        auto log = OpenProductionLog(where, error);
        EXPECT_NE(log, nullptr) << error;
        if (log) {
            EXPECT_TRUE(log->Records("boot", "", out, error)) << error;
        }
        return out;
    }

    std::string dir, where, job;
    logtest::PrivatePgServer server;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(LogOutage, AChipProgrammedWhileTheLogIsDownWaitsInTheJournalAndReachesTheLog) {
    NewJob("");
    const std::string journal = dir + "/boot.qvjournal";
    Terminal t("run " + job + " --repeat -p " + sim->TerminalPath());
    ASSERT_TRUE(t.WaitFor(Prompt, 1, Deadline)) << t.Seen();
    ASSERT_EQ(1u, Records().size());

    ASSERT_TRUE(server.Halt());
    t.Type("\n");
    ASSERT_TRUE(t.WaitFor(Prompt, 2, Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("Chips so far: 2 good, 0 failed")) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("kept in " + journal)) << t.Seen();
    struct stat info {};
    ASSERT_EQ(0, stat(journal.c_str(), &info)) << "the chip is on disk beside the job";

    // What waits is shown while the log cannot be read.
    Outcome waiting = Qvprog("log " + job);
    EXPECT_EQ(1, waiting.code) << waiting.out;
    EXPECT_NE(std::string::npos, waiting.err.find("Waiting in " + journal + " for the log: 1 chip"))
        << waiting.err;

    ASSERT_TRUE(server.Resume());
    t.Type("\n");
    ASSERT_TRUE(t.WaitFor(Prompt, 3, Deadline)) << t.Seen();
    t.Type("q\n");
    EXPECT_EQ(0, t.Wait(Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("3 chips, 3 good, 0 failed")) << t.Seen();

    const std::vector<ChipRecord> records = Records();
    ASSERT_EQ(3u, records.size()) << "nothing lost" << t.Seen();
    for (const ChipRecord &r : records)
        EXPECT_EQ(0, r.exitCode);
    EXPECT_NE(0, stat(journal.c_str(), &info)) << "the journal is empty and gone";
    Outcome report = Qvprog("log " + job);
    EXPECT_EQ(0, report.code) << report.err;
    EXPECT_EQ(std::string::npos, report.out.find("Waiting")) << report.out;
}

TEST_F(LogOutage, AFrozenLogStopsTheNextChipWithinTheBoundWithOneMessage) {
    NewJob("--serial-at 1FF0 --serial-length 6 --serial-encoding decimal --serial-prefix SN");
    Terminal t("run " + job + " --repeat -p " + sim->TerminalPath());
    ASSERT_TRUE(t.WaitFor(Prompt, 1, Deadline)) << t.Seen();
    const std::size_t erasesBefore = Count(sim->ReadLog(), "CMD ER");

    server.Freeze();
    const auto typed = Clock::now();
    t.Type("\n");
    const int exit = t.Wait(Deadline);
    const auto took = Clock::now() - typed;
    server.Thaw();
    EXPECT_EQ(1, exit) << t.Seen();
    // The bound is 2 s a call; the chip's one call to the log is its number.
    EXPECT_LT(took, std::chrono::seconds(8)) << t.Seen();
    EXPECT_EQ(1u, Count(t.Seen(), "did not answer within 2 s")) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("the next chip would be refused too")) << t.Seen();
    // The refusal itself waits for the log; the operator is told so on leaving.
    EXPECT_NE(std::string::npos, t.Seen().find("1 chip waits in " + dir + "/boot.qvjournal"))
        << t.Seen();
    EXPECT_EQ(erasesBefore, Count(sim->ReadLog(), "CMD ER")) << "no chip without a number";

    std::string error;
    auto log = OpenProductionLog(where, error);
    ASSERT_NE(log, nullptr) << error;
    std::vector<SerialEntry> serials;
    ASSERT_TRUE(log->Serials("boot", serials, error)) << error;
    ASSERT_EQ(1u, serials.size());
    EXPECT_EQ(SerialState::Used, serials[0].state);
}

} // namespace
