// The production log on both backends: schema, serial counters (order, step, fixed rule, numbers
// never handed out twice, two stations at once), chip records and reading them back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "log_test_support.h"
#include "logbook/production_log.h"

extern char **environ;

namespace {

using logtest::Slurp;

class ProductionLogTest : public logtest::BackendLogTest {
protected:
    std::unique_ptr<ProductionLog> Open() {
        std::string error;
        std::unique_ptr<ProductionLog> log = OpenProductionLog(where_, error);
        EXPECT_NE(log, nullptr) << error;
        return log;
    }

    // Sets the schema's version as a newer program would have left it.
    void SetSchemaVersion(const std::string &version) {
        ExecInLog("UPDATE qv_meta SET value = '" + version + "' WHERE key = 'schema_version'");
    }

    std::uint64_t Take(ProductionLog &log, const std::string &counter, std::uint64_t first,
                       std::uint64_t step) {
        std::uint64_t serial = 0;
        std::string error;
        EXPECT_TRUE(log.TakeSerial(counter, first, step, serial, error)) << error;
        return serial;
    }
};

ChipRecord Record(const std::string &job, const std::string &time,
                  std::optional<std::uint64_t> serial, int exitCode) {
    ChipRecord r;
    r.time = time;
    r.station = "bench-2";
    r.job = job;
    r.port = "/dev/ttyUSB1";
    r.model = "Quorvel-33";
    r.firmware = "2.10";
    r.device = "27C256";
    r.dataFile = "fw/boot rom, \"v2\".hex";
    r.dataSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    r.serial = serial;
    r.steps = exitCode == 0 ? "blank=ok write=ok verify=ok" : "blank=ok write=ok verify=failed";
    r.bytes = 32768;
    r.seconds = 12.625;
    r.exitCode = exitCode;
    return r;
}

void ExpectSameRecord(const ChipRecord &a, const ChipRecord &b) {
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.station, b.station);
    EXPECT_EQ(a.job, b.job);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.firmware, b.firmware);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.dataFile, b.dataFile);
    EXPECT_EQ(a.dataSha256, b.dataSha256);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_DOUBLE_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.exitCode, b.exitCode);
}

TEST_P(ProductionLogTest, SchemaIsMadeOnFirstUseAndKeptOnReopening) {
    {
        auto log = Open();
        ASSERT_NE(log, nullptr);
        std::string error;
        ASSERT_TRUE(log->Append(Record("boot", "2026-12-15T08:00:00Z", 1, 0), error)) << error;
        EXPECT_EQ(Take(*log, "boot", 1, 1), 1u);
    }
    auto log = Open();
    ASSERT_NE(log, nullptr);
    std::vector<ChipRecord> records;
    std::string error;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Take(*log, "boot", 1, 1), 2u);
}

TEST_P(ProductionLogTest, LogOfANewerVersionIsRefused) {
    ASSERT_NE(Open(), nullptr);
    SetSchemaVersion("2");
    std::string error;
    EXPECT_EQ(OpenProductionLog(where_, error), nullptr);
    EXPECT_NE(error.find("was made by a newer qvprog (log version 2"), std::string::npos) << error;
}

TEST_P(ProductionLogTest, SerialsComeInOrderWithTheirStep) {
    struct Case {
        const char *counter;
        std::uint64_t first, step;
        std::vector<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"plain", 1, 1, {1, 2, 3, 4}},
        {"by five", 1000, 5, {1000, 1005, 1010, 1015}},
        {"from zero", 0, 256, {0, 256, 512, 768}},
    };
    auto log = Open();
    ASSERT_NE(log, nullptr);
    // Interleaved, so that one counter's numbers cannot leak into another's.
    for (std::size_t i = 0; i < 4; ++i) {
        for (const Case &c : cases) {
            EXPECT_EQ(Take(*log, c.counter, c.first, c.step), c.expected[i]) << c.counter;
        }
    }
}

TEST_P(ProductionLogTest, UsedSpoiledAndUnsettledNumbersAreNeverHandedOutAgain) {
    {
        auto log = Open();
        ASSERT_NE(log, nullptr);
        std::string error;
        EXPECT_EQ(Take(*log, "board", 100, 1), 100u);
        EXPECT_EQ(Take(*log, "board", 100, 1), 101u);
        EXPECT_EQ(Take(*log, "board", 100, 1), 102u);
        EXPECT_TRUE(log->SettleSerial("board", 100, SerialOutcome::Used, error)) << error;
        EXPECT_TRUE(log->SettleSerial("board", 101, SerialOutcome::Spoiled, error)) << error;
        // 102 stays taken, as after a crash between taking and writing.
    }
    auto log = Open();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Take(*log, "board", 100, 1), 103u);

    std::vector<SerialEntry> serials;
    std::string error;
    ASSERT_TRUE(log->Serials("board", serials, error)) << error;
    ASSERT_EQ(serials.size(), 4u);
    const SerialState states[] = {SerialState::Used, SerialState::Spoiled, SerialState::Taken,
                                  SerialState::Taken};
    for (std::size_t i = 0; i < serials.size(); ++i) {
        EXPECT_EQ(serials[i].number, 100 + i);
        EXPECT_EQ(serials[i].state, states[i]) << serials[i].number;
        EXPECT_EQ(serials[i].takenAt.size(), 20u) << serials[i].takenAt;
        EXPECT_EQ(serials[i].settledAt.empty(), states[i] == SerialState::Taken);
    }
}

TEST_P(ProductionLogTest, SettlingOnlyATakenNumberAndOnlyOnce) {
    auto log = Open();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Take(*log, "board", 1, 1), 1u);
    std::string error;
    ASSERT_TRUE(log->SettleSerial("board", 1, SerialOutcome::Used, error)) << error;
    struct Case {
        const char *counter;
        std::uint64_t serial;
        SerialOutcome outcome;
        const char *message;
    };
    const Case cases[] = {
        {"board", 1, SerialOutcome::Spoiled,
         "serial number 1 of counter \"board\" is already used"},
        {"board", 1, SerialOutcome::Used, "is already used"},
        {"board", 2, SerialOutcome::Used, "serial number 2 of counter \"board\" was never taken"},
        {"other", 1, SerialOutcome::Used, "was never taken"},
        {"board", ~0ull, SerialOutcome::Used, "was never taken"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(log->SettleSerial(c.counter, c.serial, c.outcome, error)) << c.serial;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::vector<SerialEntry> serials;
    ASSERT_TRUE(log->Serials("board", serials, error)) << error;
    ASSERT_EQ(serials.size(), 1u);
    EXPECT_EQ(serials[0].state, SerialState::Used);
}

TEST_P(ProductionLogTest, ACountersRuleIsFixedByItsFirstUse) {
    auto log = Open();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Take(*log, "board", 100, 10), 100u);
    struct Case {
        std::uint64_t first, step;
    };
    for (const Case &c : {Case{100, 1}, Case{0, 10}, Case{200, 20}}) {
        std::uint64_t serial = 7;
        std::string error;
        EXPECT_FALSE(log->TakeSerial("board", c.first, c.step, serial, error));
        EXPECT_EQ(serial, 7u);
        EXPECT_NE(error.find("serial counter \"board\" counts from 100 in steps of 10"),
                  std::string::npos)
            << error;
    }
    // The refusals took nothing.
    EXPECT_EQ(Take(*log, "board", 100, 10), 110u);
}

TEST_P(ProductionLogTest, RulesThatCannotCountAreRefused) {
    auto log = Open();
    ASSERT_NE(log, nullptr);
    struct Case {
        const char *counter;
        std::uint64_t first, step;
        const char *message;
    };
    const Case cases[] = {
        {"board", 1, 0, "the step must be at least 1"},
        {"", 1, 1, "a serial counter needs a name"},
        {"board", 0x8000000000000000ull, 1, "the first number is larger than"},
    };
    for (const Case &c : cases) {
        std::uint64_t serial = 0;
        std::string error;
        EXPECT_FALSE(log->TakeSerial(c.counter, c.first, c.step, serial, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The last numbers a log can hold, then none.
    const std::uint64_t last = 0x7FFFFFFFFFFFFFFFull;
    EXPECT_EQ(Take(*log, "top", last - 4, 2), last - 4);
    EXPECT_EQ(Take(*log, "top", last - 4, 2), last - 2);
    EXPECT_EQ(Take(*log, "top", last - 4, 2), last);
    std::uint64_t serial = 0;
    std::string error;
    EXPECT_FALSE(log->TakeSerial("top", last - 4, 2, serial, error));
    EXPECT_NE(error.find("serial counter \"top\" has no numbers left"), std::string::npos) << error;
}

// Starts a log_station; its standard output goes to `out`.
pid_t StartStation(const std::vector<std::string> &args, const std::string &out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a station with a bound; kills it when it overruns. Its exit code, or -1.
int WaitStation(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(ProductionLogTest, TwoStationsTakingAtOnceNeverShareANumber) {
    // Neither station finds a log made: both make its schema at once, then take together.
    const std::string go = dir_ + "/go";
    const int perStation = 200;
    pid_t stations[2];
    for (int s = 0; s < 2; ++s) {
        stations[s] = StartStation(
            {LOG_STATION_PATH, where_, "line-7", "5000", "3", std::to_string(perStation), go},
            dir_ + "/station" + std::to_string(s) + ".out");
        ASSERT_GT(stations[s], 0);
    }
    std::ofstream(go) << "go\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::set<std::uint64_t> all;
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(WaitStation(stations[s], deadline), 0) << "station " << s;
        std::istringstream out(Slurp(dir_ + "/station" + std::to_string(s) + ".out"));
        std::vector<std::uint64_t> mine;
        for (std::uint64_t n; out >> n;) {
            mine.push_back(n);
        }
        EXPECT_EQ(mine.size(), static_cast<std::size_t>(perStation)) << "station " << s;
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << "station " << s;
        all.insert(mine.begin(), mine.end());
    }
    // 400 distinct numbers and none lost: exactly the first 400 of the counter.
    ASSERT_EQ(all.size(), 2u * perStation);
    std::uint64_t expected = 5000;
    for (std::uint64_t n : all) {
        EXPECT_EQ(n, expected);
        expected += 3;
    }
    auto log = Open();
    ASSERT_NE(log, nullptr);
    std::vector<SerialEntry> serials;
    std::string error;
    ASSERT_TRUE(log->Serials("line-7", serials, error)) << error;
    EXPECT_EQ(serials.size(), 2u * perStation);
    EXPECT_TRUE(std::all_of(serials.begin(), serials.end(),
                            [](const SerialEntry &e) { return e.state == SerialState::Used; }));
}

// The first cell `sql` gives on `conninfo`, "" when none.
std::string ServerValue(const std::string &conninfo, const std::string &sql) {
    PGconn *conn = PQconnectdb(conninfo.c_str());
    std::string value;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *result = PQexec(conn, sql.c_str());
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
            value = PQgetvalue(result, 0, 0);
        }
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

// Waits up to 20 s for `sql` to give "t".
bool ServerComesTo(const std::string &conninfo, const std::string &sql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ServerValue(conninfo, sql) != "t") {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A station killed with SIGKILL after its number was settled and while its chip's record was
// being written: the server is held in the record's insert so that the kill lands just there.
TEST(PostgreSQLLogTest, AStationKilledBetweenSettleAndRecordLeavesNoNumberUsed) {
    std::string skip;
    const std::string base = logtest::ServerBase(skip);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::string where = logtest::FreshDatabase(base), dir = logtest::MemoryScratchDir();
    std::string error;
    ASSERT_NE(OpenProductionLog(where, error), nullptr) << error;
    ASSERT_EQ(logtest::ServerExec(where, "CREATE FUNCTION hold() RETURNS trigger LANGUAGE plpgsql"
                                         " AS $$ BEGIN PERFORM pg_sleep(2); RETURN NEW; END $$;"
                                         " CREATE TRIGGER hold BEFORE INSERT ON qv_chips FOR EACH"
                                         " ROW EXECUTE FUNCTION hold()"),
              "");
    const std::string go = dir + "/go";
    std::ofstream(go) << "go\n";
    const pid_t station = StartStation(
        {LOG_STATION_PATH, where, "boot", "1", "1", "1", go, "record"}, dir + "/station.out");
    ASSERT_GT(station, 0);
    const bool held = ServerComesTo(where, "SELECT count(*) > 0 FROM pg_stat_activity WHERE"
                                           " query LIKE 'INSERT INTO qv_chips%' AND state ="
                                           " 'active'");
    kill(station, SIGKILL);
    waitpid(station, nullptr, 0);
    ASSERT_TRUE(held) << "the station never reached its record";
    // The server ends the dead station's transaction once the insert is done.
    ASSERT_TRUE(ServerComesTo(where,
                              "SELECT count(*) = 0 FROM pg_stat_activity WHERE query LIKE"
                              " 'INSERT INTO qv_chips%' OR state LIKE 'idle in transaction%'"));
    std::unique_ptr<ProductionLog> log = OpenProductionLog(where, error);
    ASSERT_NE(log, nullptr) << error;
    std::vector<SerialEntry> serials;
    std::vector<ChipRecord> records;
    ASSERT_TRUE(log->Serials("boot", serials, error)) << error;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    ASSERT_EQ(serials.size(), 1u);
    EXPECT_EQ(serials[0].state, SerialState::Taken);
    EXPECT_TRUE(records.empty());
    logtest::RemoveDir(dir);
}

// Stations killed with SIGKILL at moments of no one's choosing, over and over: whatever each
// kill interrupts, no number is ever left settled without the record of its chip.
TEST_P(ProductionLogTest, KilledStationsLeaveNoNumberSettledWithoutItsRecord) {
    ASSERT_NE(Open(), nullptr);
    const std::string go = dir_ + "/go";
    std::ofstream(go) << "go\n";
    unsigned seed = 7;
    for (int round = 0; round < 12; ++round) {
        const pid_t station =
            StartStation({LOG_STATION_PATH, where_, "boot", "1", "1", "100000", go, "record"},
                         dir_ + "/station.out");
        ASSERT_GT(station, 0);
        seed = seed * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + (seed >> 16) % 120));
        kill(station, SIGKILL);
        waitpid(station, nullptr, 0);
    }
    if (GetParam() == "PostgreSQL") {
        // The server ends each dead station's transaction when it sees its connection gone.
        ASSERT_TRUE(ServerComesTo(where_, "SELECT count(*) = 0 FROM pg_stat_activity WHERE"
                                          " datname = current_database() AND pid <>"
                                          " pg_backend_pid()"));
    }
    auto log = Open();
    ASSERT_NE(log, nullptr);
    std::vector<SerialEntry> serials;
    std::vector<ChipRecord> records;
    std::string error;
    ASSERT_TRUE(log->Serials("boot", serials, error)) << error;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    std::set<std::uint64_t> recorded;
    for (const ChipRecord &r : records) {
        ASSERT_TRUE(r.serial.has_value());
        EXPECT_TRUE(recorded.insert(*r.serial).second) << "two records of " << *r.serial;
    }
    std::size_t settled = 0;
    for (const SerialEntry &e : serials) {
        if (e.state != SerialState::Taken) {
            ++settled;
            EXPECT_EQ(recorded.count(e.number), 1u) << e.number << " settled without its record";
        }
    }
    EXPECT_EQ(settled, recorded.size());
    EXPECT_GT(settled, 0u) << "no station got as far as one chip";
}

TEST_P(ProductionLogTest, TheThreadsOfAGangShareOneLog) {
    auto log = Open();
    ASSERT_NE(log, nullptr);
    std::vector<std::vector<std::uint64_t>> taken(4);
    std::vector<std::thread> ports;
    for (std::size_t p = 0; p < taken.size(); ++p) {
        ports.emplace_back([&, p] {
            for (int i = 0; i < 25; ++i) {
                std::uint64_t serial = 0;
                std::string error;
                if (!log->TakeSerial("gang", 1, 1, serial, error) ||
                    !log->Append(Record("gang", UtcNowIso(), serial, 0), error)) {
                    ADD_FAILURE() << error;
                    return;
                }
                taken[p].push_back(serial);
            }
        });
    }
    for (std::thread &t : ports) {
        t.join();
    }
    std::set<std::uint64_t> all;
    for (const auto &mine : taken) {
        all.insert(mine.begin(), mine.end());
    }
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(*all.rbegin(), 100u);
    std::vector<ChipRecord> records;
    std::string error;
    ASSERT_TRUE(log->Records("gang", "", records, error)) << error;
    EXPECT_EQ(records.size(), 100u);
}

TEST_P(ProductionLogTest, RecordsReadBackByJobAndSince) {
    auto log = Open();
    ASSERT_NE(log, nullptr);
    const std::vector<ChipRecord> written = {
        Record("boot", "2026-12-14T23:59:59Z", 1, 0),
        Record("boot", "2026-12-15T00:00:00Z", std::nullopt, 6),
        Record("other", "2026-12-15T09:00:00Z", 7, 0),
        Record("boot", "2026-12-15T10:30:00Z", 2, 0),
        Record("boot", "2026-12-16T08:00:00Z", 3, 0),
    };
    std::string error;
    for (const ChipRecord &r : written) {
        ASSERT_TRUE(log->Append(r, error)) << error;
    }
    struct Case {
        const char *job, *since;
        std::vector<std::size_t> expected; // indexes into `written`
    };
    const Case cases[] = {
        {"boot", "", {0, 1, 3, 4}},
        {"boot", "2026-12-15", {1, 3, 4}},
        {"boot", "2026-12-15T10:30", {3, 4}},
        {"boot", "2026-12-15T10:30:01", {4}},
        {"boot", "2026-12-17", {}},
        {"", "2026-12-15", {1, 2, 3, 4}},
        {"none", "", {}},
    };
    for (const Case &c : cases) {
        std::vector<ChipRecord> records;
        ASSERT_TRUE(log->Records(c.job, c.since, records, error)) << error;
        ASSERT_EQ(records.size(), c.expected.size()) << c.job << " since " << c.since;
        for (std::size_t i = 0; i < records.size(); ++i) {
            ExpectSameRecord(records[i], written[c.expected[i]]);
        }
    }
}

// The log's clock: a server's now, within a minute of this machine's (they are one machine here);
// for a file, the latest time its records hold, none before the first record.
TEST_P(ProductionLogTest, TheLogsClockIsTheServersNowOrTheLatestRecord) {
    auto log = Open();
    ASSERT_NE(log, nullptr);
    std::string iso, error;
    bool isNow = false;
    ASSERT_TRUE(log->LogClock(iso, isNow, error)) << error;
    if (GetParam() == "SQLite") {
        EXPECT_FALSE(isNow);
        EXPECT_EQ(iso, "");
        ASSERT_TRUE(log->Append(Record("boot", "2031-01-02T03:04:05Z", 1, 0), error)) << error;
        ASSERT_TRUE(log->Append(Record("boot", "2026-12-15T00:00:00Z", 2, 0), error)) << error;
        ASSERT_TRUE(log->LogClock(iso, isNow, error)) << error;
        EXPECT_EQ(iso, "2031-01-02T03:04:05Z");
        EXPECT_NE(ClockSkewWarning(iso, isNow, UtcNowIso()), "");
    } else {
        EXPECT_TRUE(isNow);
        EXPECT_EQ(ClockSkewWarning(iso, isNow, UtcNowIso()), "") << iso << " " << UtcNowIso();
    }
}

TEST(ClockSkew, WarnedBeyondFiveMinutes) {
    struct Case {
        const char *log;
        bool isNow;
        const char *station;
        std::string says; // "" for no warning
    };
    const Case cases[] = {
        {"2027-01-04T12:00:00Z", true, "2027-01-04T12:05:00Z", ""},
        {"2027-01-04T12:00:00Z", true, "2027-01-04T11:55:00Z", ""},
        {"2027-01-04T12:00:00Z", true, "2027-01-04T12:05:01Z",
         "this station's clock (2027-01-04T12:05:01Z) is 5 minutes ahead of the log server's"},
        {"2027-01-04T12:00:00Z", true, "2027-01-03T12:00:00Z", "is 1440 minutes behind"},
        // A file's latest record lying in the past is what a file holds.
        {"2027-01-01T00:00:00Z", false, "2027-01-04T12:00:00Z", ""},
        {"2027-01-04T13:00:00Z", false, "2027-01-04T12:00:00Z",
         "the log's latest record (2027-01-04T13:00:00Z) is 60 minutes ahead of this station's"},
        {"", false, "2027-01-04T12:00:00Z", ""},
        {"garbage", true, "2027-01-04T12:00:00Z", ""},
    };
    for (const Case &c : cases) {
        const std::string warning = ClockSkewWarning(c.log, c.isNow, c.station);
        if (c.says.empty()) {
            EXPECT_EQ(warning, "") << c.log << " " << c.station;
        } else {
            EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
        }
    }
}

// A record that cannot be written takes its number's settling with it: the number stays taken,
// never used without the record of its chip.
TEST_P(ProductionLogTest, ANumberSettlesWithItsRecordOrNotAtAll) {
    std::unique_ptr<ProductionLog> log = Open();
    ASSERT_TRUE(log);
    std::string error;
    const std::uint64_t good = Take(*log, "boot", 1, 1);
    ASSERT_TRUE(log->SettleWithRecord("boot", good, SerialOutcome::Used,
                                      Record("boot", "2026-12-15T10:00:00Z", good, 0), error))
        << error;
    // The record's table refuses every row, as a full disk or a broken server would.
    if (GetParam() == "SQLite") {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON qv_chips"
                               " BEGIN SELECT RAISE(ABORT, 'no room'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    } else {
        EXPECT_EQ(logtest::ServerExec(where_, "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE"
                                              " plpgsql AS $$ BEGIN RAISE EXCEPTION 'no room';"
                                              " END $$; CREATE TRIGGER refuse BEFORE INSERT ON"
                                              " qv_chips FOR EACH ROW EXECUTE FUNCTION refuse()"),
                  "");
    }
    const std::uint64_t lost = Take(*log, "boot", 1, 1);
    EXPECT_FALSE(log->SettleWithRecord("boot", lost, SerialOutcome::Used,
                                       Record("boot", "2026-12-15T10:01:00Z", lost, 0), error));
    EXPECT_NE(error.find("no room"), std::string::npos) << error;
    std::vector<SerialEntry> serials;
    std::vector<ChipRecord> records;
    ASSERT_TRUE(log->Serials("boot", serials, error)) << error;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(serials[0].state, SerialState::Used);
    EXPECT_EQ(serials[1].state, SerialState::Taken);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].serial, good);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProductionLogTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto &info) { return info.param; });

TEST(SqliteLogTest, AFileThatIsNoLogIsRefusedByName) {
    const std::string dir = logtest::ScratchDir();
    std::ofstream(dir + "/notes.txt") << "not a database, just some text that is long enough to "
                                         "fill the first hundred bytes of an SQLite header.....\n";
    struct Case {
        std::string where, message;
    };
    const Case cases[] = {
        {dir + "/notes.txt", "file is not a database"},
        {dir + "/no such folder/line.qvlog", "cannot be opened"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(OpenProductionLog(c.where, error), nullptr);
        EXPECT_EQ(error.rfind(c.where + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(Slurp(dir + "/notes.txt").substr(0, 14), "not a database");
}

TEST(LogLocationTest, PasswordsAreMaskedWhereTheLocationIsShown) {
    struct Case {
        const char *where, *shown;
    };
    const Case cases[] = {
        {"postgresql://line:s3cret@db.example/prod", "postgresql://line:****@db.example/prod"},
        {"postgres://line:p%40ss@db:5433/prod?sslmode=require",
         "postgres://line:****@db:5433/prod?sslmode=require"},
        {"postgresql://line@db/prod?password=s3cret&sslmode=require",
         "postgresql://line@db/prod?password=****&sslmode=require"},
        {"postgresql://line:a@b@db/prod?connect_timeout=5&password=x",
         "postgresql://line:****@db/prod?connect_timeout=5&password=****"},
        {"postgresql://line@db/prod", "postgresql://line@db/prod"},
        {"postgresql:///prod?host=/run/pg", "postgresql:///prod?host=/run/pg"},
        {"/srv/logs/line:pw@x.qvlog", "/srv/logs/line:pw@x.qvlog"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ShownLogLocation(c.where), c.shown);
    }
    EXPECT_TRUE(IsServerLog("postgres://x/y"));
    EXPECT_TRUE(IsServerLog("postgresql://x/y"));
    EXPECT_FALSE(IsServerLog("postgresql.qvlog"));
}

TEST(LogLocationTest, KeyValueConnectionStringsAreServersWithTheirPasswordsMasked) {
    struct Case {
        const char *where, *shown;
    };
    const Case cases[] = {
        {"host=db dbname=prod password=s3cret", "host=db dbname=prod password=****"},
        {"  dbname = prod password = s3cret user=line",
         "  dbname = prod password = **** user=line"},
        {"host=db password='it\\'s a \\\\ secret' sslmode=verify-full",
         "host=db password=**** sslmode=verify-full"},
        {"password=s3cret", "password=****"},
        {"host=db dbname=prod", "host=db dbname=prod"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(IsServerLog(c.where)) << c.where;
        EXPECT_EQ(ShownLogLocation(c.where), c.shown);
    }
    for (const char *path :
         {"line.qvlog", "./host=db.qvlog", "/srv/host=db", "hosts=x", "C:\\logs\\line.qvlog"}) {
        EXPECT_FALSE(IsServerLog(path)) << path;
    }
    // A message that repeats a password, as written or decoded, shows none of it.
    EXPECT_EQ(WithoutLogPassword("no answer from host=db password=s3cret (s3cret)",
                                 "host=db password=s3cret"),
              "no answer from host=db password=**** (****)");
    EXPECT_EQ(WithoutLogPassword("user line, password p@ss", "postgresql://line:p%40ss@db/x"),
              "user line, password ****");
    // Masks that hold the password, or locations without one, end.
    EXPECT_EQ(WithoutLogPassword("at host=db password=*** now", "host=db password=***"),
              "at host=db password=**** now");
    EXPECT_EQ(WithoutLogPassword("at host=db dbname=x", "host=db dbname=x"), "at host=db dbname=x");
}

TEST(LogLocationTest, AServerIsTrustedOnlyWhenEveryHostItNamesIsListed) {
    const std::vector<std::string> trusted = {"db1.example", "DB2.example:5433", "/run/postgresql"};
    struct Case {
        const char *where;
        bool trusted;
    };
    const Case cases[] = {
        {"postgresql://line@db1.example/prod", true},
        {"postgresql://line@db1.example:6000/prod", true},
        {"postgresql://line@db2.example:5433/prod", true},
        {"postgresql://line@db2.example/prod", false},
        {"postgresql://line@db2.example:5434/prod", false},
        {"postgresql://line@db1.example,evil.example/prod", false},
        {"host=db1.example hostaddr=203.0.113.9 dbname=prod", false},
        {"host=/run/postgresql dbname=prod", true},
        {"postgresql:///prod", true}, // no server named: the station's own default
        {"dbname=prod", true},
        {"postgresql://line@evil.example/prod?host=db1.example", true},
        {"postgresql://line@db1.example/prod?host=evil.example", false},
        {"boot.qvlog", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LogServerTrusted(c.where, trusted), c.trusted) << c.where;
    }
    EXPECT_FALSE(LogServerTrusted("postgresql://line@db1.example/prod", {}));
}

TEST(PostgreSQLLogTest, APasswordIsNeverShownInAnError) {
    std::string skip;
    const std::string base = logtest::ServerBase(skip);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    ASSERT_FALSE(base.empty());
    // A database that is not there, named like the password, so that the server's own message
    // would show it; a server that is not there at all.
    const std::string host = base.substr(base.find('?'));
    const std::string cases[] = {
        "postgresql://qvtest:Hunter2Sesame@/Hunter2Sesame" + host,
        "postgresql:///Hunter2Sesame" + host + "&user=qvtest&password=Hunter2Sesame",
        "postgresql://qvtest:Hunter2Sesame@127.0.0.1:1/postgres?connect_timeout=5",
    };
    for (const std::string &where : cases) {
        std::string error;
        EXPECT_EQ(OpenProductionLog(where, error), nullptr);
        EXPECT_EQ(error.find("Hunter2Sesame"), std::string::npos) << error;
        EXPECT_NE(error.find("****"), std::string::npos) << error;
    }
}

} // namespace
