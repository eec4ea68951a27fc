// A PostgreSQL log whose server goes away mid-run, over its Unix socket and over TCP: a frozen
// server (SIGSTOP) is given up within the call's bound, and a stopped and restarted one is used
// again by the very next call. Each test starts a server of its own, since freezing the shared one
// would stall every other test.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "log_test_support.h"
#include "logbook/production_log.h"

namespace {

using Clock = std::chrono::steady_clock;
using logtest::Slurp;
using logtest::Trimmed;

// A TCP port on the loopback that nothing listens on just now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The server's processes: the postmaster and every process it started.
std::vector<pid_t> ServerProcesses(pid_t postmaster) {
    std::vector<pid_t> pids = {postmaster};
    DIR *proc = opendir("/proc");
    for (dirent *entry; proc != nullptr && (entry = readdir(proc)) != nullptr;) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        // "pid (name) state ppid ..."
        const pid_t parent = std::atoi(stat.c_str() + close + 4);
        if (parent == postmaster) {
            pids.push_back(pid);
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return pids;
}

class ServerOutageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        state_ = logtest::ScratchDir() + "/pg";
        ASSERT_EQ(Script("start", std::to_string(FreePort())), 0);
        const std::string unavailable = Slurp(state_ + "/unavailable");
        if (!unavailable.empty()) {
            GTEST_SKIP() << Trimmed(unavailable);
        }
        const std::string base = Trimmed(Slurp(state_ + "/conninfo"));
        ASSERT_FALSE(base.empty());
        ASSERT_EQ(logtest::ServerExec(base, "CREATE DATABASE line"), "");
        const std::string file = GetParam() == "TCP" ? "/conninfo_tcp" : "/conninfo";
        where_ = logtest::WithDatabase(Trimmed(Slurp(state_ + file)), "line");
        cluster_ = Trimmed(Slurp(state_ + "/cluster"));
    }

    void TearDown() override {
        Signal(SIGCONT);
        Script("stop");
    }

    int Script(const std::string &action, const std::string &extra = "") {
        return std::system(
            ("bash '" PG_SERVER_SCRIPT "' " + action + " '" + state_ + "' " + extra + " >/dev/null")
                .c_str());
    }

    void Signal(int signal) {
        if (cluster_.empty()) {
            return;
        }
        const pid_t postmaster = std::atoi(Slurp(cluster_ + "/data/postmaster.pid").c_str());
        if (postmaster <= 0) {
            return;
        }
        for (pid_t pid : ServerProcesses(postmaster)) {
            kill(pid, signal);
        }
    }

    std::unique_ptr<ProductionLog> Open(int boundMs) {
        std::string error;
        LogAccess access;
        access.callMilliseconds = boundMs;
        std::unique_ptr<ProductionLog> log = OpenProductionLog(where_, error, access);
        EXPECT_NE(log, nullptr) << error;
        return log;
    }

    std::string state_;
    std::string cluster_;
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
    ChipRecord record;
    record.job = "boot";
    record.time = UtcNowIso();
    const std::vector<std::pair<const char *, std::function<bool()>>> calls = {
        {"take", [&] { return log->TakeSerial("boot", 1, 1, serial, error); }},
        {"settle", [&] { return log->SettleSerial("boot", 1, SerialOutcome::Used, error); }},
        {"append", [&] { return log->Append(record, error); }},
        {"records", [&] { return log->Records("boot", "", records, error); }},
        {"serials", [&] { return log->Serials("boot", serials, error); }},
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

TEST_P(ServerOutageTest, AServerStoppedAndRestartedIsUsedByTheNextCall) {
    auto log = Open(3000);
    ASSERT_NE(log, nullptr);
    std::uint64_t serial = 0;
    std::string error;
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;

    ASSERT_EQ(Script("halt"), 0);
    const auto start = Clock::now();
    EXPECT_FALSE(log->SettleSerial("boot", serial, SerialOutcome::Used, error));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << error;
    EXPECT_NE(error.find(where_.substr(0, 20)), std::string::npos) << error;

    ASSERT_EQ(Script("resume"), 0);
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
    EXPECT_EQ(OpenProductionLog(where_, error, access), nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000)) << error;
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Links, ServerOutageTest, ::testing::Values("Socket", "TCP"),
                         [](const auto &info) { return info.param; });

} // namespace
