// A PostgreSQL log whose server goes away mid-run, over its Unix socket and over TCP: a frozen
// server (SIGSTOP) is given up within the call's bound, and a stopped and restarted one is used
// again by the very next call; another station's lock is waited for within the bound too; and
// every call's bound is its own, counted from its start.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <thread>

#include "logbook/production_log.h"
#include "private_pg_server.h"

namespace {

using Clock = std::chrono::steady_clock;

class ServerOutageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        bool skip = false;
        const std::string problem = server_.Start(logtest::ScratchDir() + "/pg", skip);
        if (skip) {
            GTEST_SKIP() << problem;
        }
        ASSERT_EQ(problem, "");
        where_ = server_.Database("line", GetParam() == "TCP");
    }

    void Signal(int signal) { signal == SIGSTOP ? server_.Freeze() : server_.Thaw(); }

    std::unique_ptr<ProductionLog> Open(int boundMs) {
        std::string error;
        LogAccess access;
        access.callMilliseconds = boundMs;
        std::unique_ptr<ProductionLog> log =
            OpenProductionLog(where_, error, LogOpening::MakeIfMissing, access);
        EXPECT_NE(log, nullptr) << error;
        return log;
    }

    logtest::PrivatePgServer server_;
    std::string where_;
};

TEST_P(ServerOutageTest, AFrozenServerIsGivenUpWithinTheBoundAndUsedAgainWhenItAnswers) {
    const int boundMs = 1500;
    auto log = Open(boundMs);
    ASSERT_NE(log, nullptr);
    std::uint64_t serial = 0;
    std::string error;
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;

    Signal(SIGSTOP);
    // Each kind of call, and each gives up on its own within the bound.
    std::vector<ChipRecord> records;
    std::vector<SerialEntry> serials;
    std::vector<std::string> tables;
    ChipRecord record;
    record.job = "boot";
    record.time = UtcNowIso();
    std::string iso;
    bool isNow = false;
    LogIdentity identity;
    const std::vector<std::pair<const char *, std::function<bool()>>> calls = {
        {"take", [&] { return log->TakeSerial("boot", 1, 1, serial, error); }},
        {"settle", [&] { return log->SettleSerial("boot", 1, SerialOutcome::Used, error); }},
        {"append", [&] { return log->Append(record, error); }},
        {"settle with record",
         [&] { return log->SettleWithRecord("boot", 1, SerialOutcome::Used, record, error); }},
        {"records", [&] { return log->Records("boot", "", records, error); }},
        {"serials", [&] { return log->Serials("boot", serials, error); }},
        {"clock", [&] { return log->LogClock(iso, isNow, error); }},
        {"identity", [&] { return log->Identity(identity, error); }},
        {"other tables", [&] { return log->OtherTables(tables, error); }},
        {"check writable", [&] { return log->CheckWritable(error); }},
    };
    for (const auto &[name, call] : calls) {
        const auto start = Clock::now();
        EXPECT_FALSE(call()) << name;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_GE(took, boundMs - 100) << name;
        EXPECT_LT(took, boundMs + 1500) << name << ": " << error;
        EXPECT_NE(error.find("did not answer within 1.5 s"), std::string::npos) << error;
    }

    Signal(SIGCONT);
    // The first call after the server is back works: the frozen connection was not kept.
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;
    EXPECT_EQ(serial, 2u) << "the frozen take never reached the server, so 2 is next";
    EXPECT_TRUE(log->SettleSerial("boot", serial, SerialOutcome::Used, error)) << error;
}

// Each call has its own bound, counted from its start: one made long after the last (an operator
// at the next-chip question) is not given up for the time that passed before it.
TEST_P(ServerOutageTest, EveryCallHasItsOwnBoundHoweverLongAfterTheLast) {
    auto log = Open(300);
    ASSERT_NE(log, nullptr);
    std::string error, iso;
    bool isNow = false;
    LogIdentity identity;
    std::vector<std::string> tables;
    std::vector<SerialEntry> serials;
    const std::vector<std::pair<const char *, std::function<bool()>>> calls = {
        {"clock", [&] { return log->LogClock(iso, isNow, error); }},
        {"identity", [&] { return log->Identity(identity, error); }},
        {"other tables", [&] { return log->OtherTables(tables, error); }},
        {"check writable", [&] { return log->CheckWritable(error); }},
        {"serials", [&] { return log->Serials("boot", serials, error); }},
    };
    for (const auto &[name, call] : calls) {
        // Time passing is what is tested here, not a condition waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(call()) << name << ": " << error;
    }
}

TEST_P(ServerOutageTest, AServerStoppedAndRestartedIsUsedByTheNextCall) {
    auto log = Open(3000);
    ASSERT_NE(log, nullptr);
    std::uint64_t serial = 0;
    std::string error;
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;

    ASSERT_TRUE(server_.Halt());
    const auto start = Clock::now();
    EXPECT_FALSE(log->SettleSerial("boot", serial, SerialOutcome::Used, error));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << error;
    EXPECT_NE(error.find(where_.substr(0, 20)), std::string::npos) << error;

    ASSERT_TRUE(server_.Resume());
    EXPECT_TRUE(log->SettleSerial("boot", serial, SerialOutcome::Used, error)) << error;
    EXPECT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;
    EXPECT_EQ(serial, 2u);
}

TEST_P(ServerOutageTest, OpeningAFrozenServerIsGivenUpWithinTheBound) {
    Signal(SIGSTOP);
    LogAccess access;
    access.callMilliseconds = 1500;
    std::string error;
    const auto start = Clock::now();
    EXPECT_EQ(OpenProductionLog(where_, error, LogOpening::MakeIfMissing, access), nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000)) << error;
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST_P(ServerOutageTest, AnotherStationsLockIsWaitedForWithinTheBound) {
    auto log = Open(1500);
    ASSERT_NE(log, nullptr);
    std::uint64_t serial = 0;
    std::string error;
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;
    // Another station holds the counter's row, and does not let go.
    PGconn *other = PQconnectdb(where_.c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
    for (const char *sql :
         {"BEGIN", "SELECT taken FROM qv_counters WHERE name = 'boot' FOR UPDATE"}) {
        PGresult *result = PQexec(other, sql);
        EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK ||
                    PQresultStatus(result) == PGRES_TUPLES_OK)
            << PQerrorMessage(other);
        PQclear(result);
    }
    const auto start = Clock::now();
    EXPECT_FALSE(log->TakeSerial("boot", 1, 1, serial, error));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500 + 1500)) << error;
    EXPECT_NE(error.find("lock"), std::string::npos) << error;
    PQclear(PQexec(other, "COMMIT"));
    PQfinish(other);
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;
    EXPECT_EQ(serial, 2u);
}

INSTANTIATE_TEST_SUITE_P(Links, ServerOutageTest, ::testing::Values("Socket", "TCP"),
                         [](const auto &info) { return info.param; });

} // namespace
