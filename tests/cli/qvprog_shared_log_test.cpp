// Two stations with copies of one job folder whose log is a PostgreSQL server: one counter for
// both, so that the copies hand out each number once between them. Against qvsim on
// pseudo-terminals and the private server of the log tests (pg_server.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sys/stat.h>

#include "logbook/production_log.h"
#include "tests/cli/qvprog_run.h"
#include "tests/logbook/log_test_support.h"
#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

namespace {

TEST(QvprogSharedLogPostgreSQL, CopiesOfAJobFolderShareOneCounterThroughTheServer) {
    std::string skip;
    const std::string base = logtest::ServerBase(skip);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::string where = logtest::FreshDatabase(base);
    const std::string dir = SimTempPath("shared-a"), copy = SimTempPath("shared-b");
    mkdir(dir.c_str(), 0700);
    WriteWholeFile(dir + "/boot.bin", RandomBytes(0x2000, 31));
    Outcome made = Qvprog("job new " + dir + "/boot.qvjob --model 33 -d MBM28C64 --file " + dir +
                          "/boot.bin --serial-at 1FF0 --serial-length 2 --log '" + where + "'");
    ASSERT_EQ(0, made.code) << made.out << made.err;
    ASSERT_EQ(0, std::system(("cp -a " + dir + " " + copy).c_str()));

    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> ports;
    for (int i = 0; i < 4; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        const std::string dump = dir + "/chip" + std::to_string(i);
        ASSERT_TRUE(sims.back()->Start({"--model", "33", "--dump", dump}, dump + ".wire"))
            << sims.back()->Error();
        ports.push_back(sims.back()->TerminalPath());
    }
    // Both stations at once, a gang of two each.
    const std::string both = std::string(QVPROG_PATH) + " run -q " + dir + "/boot.qvjob -p " +
                             ports[0] + " -p " + ports[1] + " >/dev/null 2>&1 & " + QVPROG_PATH +
                             " run -q " + copy + "/boot.qvjob -p " + ports[2] + " -p " + ports[3] +
                             " >/dev/null 2>&1 & wait";
    EXPECT_EQ(0, std::system(("timeout -s KILL 120 sh -c '" + both + "'").c_str()));

    std::string error;
    std::unique_ptr<ProductionLog> log = OpenProductionLog(where, error, LogOpening::Existing);
    ASSERT_NE(log, nullptr) << error;
    std::vector<SerialEntry> serials;
    std::vector<ChipRecord> records;
    ASSERT_TRUE(log->Serials("boot", serials, error)) << error;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    std::set<std::uint64_t> numbers;
    for (const SerialEntry &e : serials) {
        EXPECT_EQ(SerialState::Used, e.state) << e.number;
        numbers.insert(e.number);
    }
    EXPECT_EQ((std::set<std::uint64_t>{1, 2, 3, 4}), numbers);
    EXPECT_EQ(4u, records.size());
    for (auto &sim : sims) {
        sim->Stop();
    }
}

} // namespace
