// qvprog log run as a user runs it: over a job file and the log beside it, over --log and --job,
// on SQLite and on the test PostgreSQL server, with its usage errors and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "log_test_support.h"
#include "logbook/production_log.h"

namespace {

struct RunResult {
    int code;
    std::string out, err;
};

RunResult Qvprog(const std::string &dir, const std::string &arguments) {
    const std::string command = "timeout 20 " + std::string(QVPROG_PATH) + " " + arguments + " >'" +
                                dir + "/out.txt' 2>'" + dir + "/err.txt'";
    const int status = std::system(command.c_str());
    return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, logtest::Slurp(dir + "/out.txt"),
                     logtest::Slurp(dir + "/err.txt")};
}

bool Exists(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

ChipRecord Chip(const std::string &job, const std::string &time,
                std::optional<std::uint64_t> serial, int exitCode) {
    ChipRecord r;
    r.time = time;
    r.station = "bench-3";
    r.job = job;
    r.port = "/dev/ttyUSB0";
    r.model = "Quorvel-33";
    r.firmware = "2.10";
    r.device = "Am27C256";
    r.dataFile = "boot.hex";
    r.dataSha256 = "00ff";
    r.serial = serial;
    r.steps = exitCode == 0 ? "blank=ok program=ok" : "blank=ok program=failed";
    r.bytes = 32768;
    r.seconds = 9.25;
    r.exitCode = exitCode;
    return r;
}

// Three chips of "boot" (one failed, its number spoiled, one number never settled) and one chip
// of another job in the same log.
void Seed(const std::string &where) {
    std::string error;
    std::unique_ptr<ProductionLog> log = OpenProductionLog(where, error);
    ASSERT_NE(log, nullptr) << error;
    std::uint64_t serial = 0;
    const SerialOutcome outcomes[] = {SerialOutcome::Used, SerialOutcome::Spoiled,
                                      SerialOutcome::Used};
    const char *times[] = {"2026-12-14T16:00:00Z", "2026-12-15T08:00:00Z", "2026-12-15T08:01:00Z"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(log->TakeSerial("boot", 500, 1, serial, error)) << error;
        ASSERT_TRUE(log->SettleSerial("boot", serial, outcomes[i], error)) << error;
        ASSERT_TRUE(log->Append(Chip("boot", times[i], serial, i == 1 ? 3 : 0), error)) << error;
    }
    ASSERT_TRUE(log->TakeSerial("boot", 500, 1, serial, error)) << error;
    ASSERT_TRUE(log->Append(Chip("other", "2026-12-15T09:00:00Z", std::nullopt, 0), error))
        << error;
}

const char *const JobText = "; the boot ROM of the line-7 board\n"
                            "[Job]\n"
                            "Name=boot\n"
                            "[Programmer]\n"
                            "Model=33\n"
                            "[Device]\n"
                            "Name=Am27C256\n"
                            "[Range]\n"
                            "DeviceEnd=7FFF\n"
                            "[Data]\n"
                            "File=boot.hex\n"
                            "CRC32=0A1B2C3D\n";

class LogCommandTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = logtest::ScratchDir(); }
    std::string dir_;
};

TEST_F(LogCommandTest, AJobFileNamesTheJobAndTheLogBesideIt) {
    std::ofstream(dir_ + "/boot.qvjob") << JobText;
    Seed(dir_ + "/boot.qvlog");
    const RunResult run = Qvprog(dir_, "log '" + dir_ + "/boot.qvjob'");
    EXPECT_EQ(run.code, 0) << run.err;
    const char *expected[] = {
        "Job boot: 3 chips\n",
        "Am27C256     2       1   66.7%\n",
        "  used:      500, 502\n  spoiled:   501\n  unsettled: 503\n",
        ("2026-12-15T08:00:00Z  bench-3  /dev/ttyUSB0  Am27C256  501     3     9.25     "
         "blank=ok program=failed\n"),
    };
    for (const char *part : expected) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin:\n" << run.out;
    }
    EXPECT_EQ(run.out.find("other"), std::string::npos) << run.out;
}

TEST_F(LogCommandTest, ARelativeWhereIsReadFromTheJobsFolder) {
    // qvprog runs from the test's own folder, never the job's.
    mkdir((dir_ + "/logs").c_str(), 0700);
    for (const char *where : {"station.qvlog", "logs/line.qvlog"}) {
        std::ofstream(dir_ + "/boot.qvjob") << JobText << "[Log]\nWhere=" << where << "\n";
        Seed(dir_ + "/" + where);
        const RunResult run = Qvprog(dir_, "log '" + dir_ + "/boot.qvjob'");
        EXPECT_EQ(run.code, 0) << where << ": " << run.err;
        EXPECT_NE(run.out.find("Job boot: 3 chips\n"), std::string::npos) << where << run.out;
        EXPECT_FALSE(Exists(where)) << "a log was made where qvprog runs: " << where;
    }
}

TEST_F(LogCommandTest, SinceCsvAndJsonOverLogAndJob) {
    Seed(dir_ + "/line.qvlog");
    const std::string log = "--log '" + dir_ + "/line.qvlog' --job boot";
    RunResult run = Qvprog(dir_, "log " + log + " --since 2026-12-15 --csv");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("time,station,job,", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\r\n2026-12-15T08:00:00Z,bench-3,boot,"), std::string::npos);
    EXPECT_EQ(run.out.find("2026-12-14"), std::string::npos) << run.out;

    run = Qvprog(dir_, "log " + log + " --since '2026-12-15 08:00:30' --json");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("{\"job\":\"boot\",\"since\":\"2026-12-15T08:00:30\",", 0), 0u)
        << run.out;
    EXPECT_NE(
        run.out.find("\"serials\":{\"used\":[500,502],\"spoiled\":[501],\"unsettled\":[503]}"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"records\":[{\"time\":\"2026-12-15T08:01:00Z\""), std::string::npos);
    EXPECT_EQ(run.out.find("},{\"time\""), std::string::npos) << "one record only: " << run.out;
}

TEST_F(LogCommandTest, UsageAndReadErrors) {
    std::ofstream(dir_ + "/boot.qvjob") << JobText;
    std::ofstream(dir_ + "/broken.qvjob") << "[Job]\nName=boot\nColour=blue\n";
    Seed(dir_ + "/line.qvlog");
    const std::string log = "--log '" + dir_ + "/line.qvlog'";
    struct Case {
        std::string arguments;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"", 2, "qvprog log: give a JOB file, or --log WHERE and --job NAME"},
        {log, 2, "give a JOB file, or --log WHERE and --job NAME"},
        {"--job boot", 2, "give a JOB file, or --log WHERE and --job NAME"},
        {log + " --job boot --csv --json", 2, "--csv and --json do not go together"},
        {log + " --job boot --since 15.12.2026", 2,
         "--since '15.12.2026' is not a date YYYY-MM-DD"},
        {"'" + dir_ + "/boot.qvjob' --job boot", 2, "--job names a job only where no JOB"},
        {"a.qvjob b.qvjob", 2, "one JOB at most"},
        {log + " --job boot --colour", 2, "colour"},
        {"'" + dir_ + "/broken.qvjob'", 2, "broken.qvjob:3: unknown key Colour= in [Job]"},
        {"'" + dir_ + "/missing.qvjob'", 1, "qvprog: error: cannot read the job file"},
        {"'" + dir_ + "/boot.qvjob'", 1,
         "qvprog: error: no production log at " + dir_ + "/boot.qvlog"},
        {"--log '" + dir_ + "/typo.qvlog' --job boot", 1, "no production log at"},
    };
    for (const Case &c : cases) {
        const RunResult run = Qvprog(dir_, "log " + c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
    // A report never makes a log where there was none.
    EXPECT_FALSE(Exists(dir_ + "/boot.qvlog"));
    EXPECT_FALSE(Exists(dir_ + "/typo.qvlog"));
}

// Job and log paths that are no regular file are refused at once with what they are: nothing waits
// on a FIFO, nothing reads a device without end, and a link at the log's place does not turn its
// target into a database. Each run is bounded by timeout(1), so a hang fails the case.
TEST_F(LogCommandTest, NoRegularFileIsRefusedAtOnce) {
    std::ofstream(dir_ + "/boot.qvjob") << JobText;
    const std::string fifo = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string victim = dir_ + "/notes.txt";
    std::ofstream(victim) << "someone's notes\n";
    ASSERT_EQ(symlink(victim.c_str(), (dir_ + "/linked.qvlog").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/folder.qvlog").c_str(), 0755), 0);
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {"/dev/zero", "cannot read the job file /dev/zero: it is a device, not a job file"},
        {"'" + fifo + "'", "it is a FIFO, not a job file"},
        {"'" + dir_ + "'", "it is a directory, not a job file"},
        {"--log /dev/zero --job boot", "/dev/zero: the production log is a device, not a log"},
        {"--log '" + fifo + "' --job boot", "the production log is a FIFO, not a log file"},
        {"--log '" + dir_ + "/folder.qvlog' --job boot", "is a directory, not a log file"},
        {"--log '" + dir_ + "/linked.qvlog' --job boot",
         "the production log is a symbolic link; name the log file itself"},
    };
    for (const Case &c : cases) {
        const RunResult run = Qvprog(dir_, "log " + c.arguments);
        EXPECT_EQ(run.code, 1) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    }
    EXPECT_EQ(logtest::Slurp(victim), "someone's notes\n");
}

// A log named like an SQLite URI is a file of that name: never a database in memory, which would
// hand out its first number again on every run.
TEST_F(LogCommandTest, AUriLikeLogNameIsAPlainFile) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const std::string where = "file:line.qvlog?mode=memory";
    std::uint64_t first = 0, second = 0;
    std::string error;
    for (std::uint64_t *serial : {&first, &second}) {
        std::unique_ptr<ProductionLog> log = OpenProductionLog(where, error);
        ASSERT_NE(log, nullptr) << error;
        ASSERT_TRUE(log->TakeSerial("boot", 1, 1, *serial, error)) << error;
    }
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_TRUE(Exists(dir_ + "/" + where));
    ASSERT_EQ(chdir(before), 0);
}

TEST_F(LogCommandTest, HelpHasAnExample) {
    const RunResult run = Qvprog(dir_, "log --help");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("Usage: qvprog log [options] [JOB]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Example:\n  qvprog log "), std::string::npos) << run.out;
    EXPECT_NE(Qvprog(dir_, "--help").out.find("  log "), std::string::npos);
}

TEST_F(LogCommandTest, AServerLogsPasswordIsNeverShown) {
    const RunResult run =
        Qvprog(dir_, "log --log 'postgresql://line7:Op3nSesame@127.0.0.1:1/prod?connect_timeout=5'"
                     " --job boot");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("postgresql://line7:****@127.0.0.1:1/prod"), std::string::npos)
        << run.err;
    EXPECT_EQ((run.out + run.err).find("Op3nSesame"), std::string::npos) << run.err;
}

TEST_F(LogCommandTest, ReadsAPostgreSQLLog) {
    std::string skip;
    const std::string base = logtest::ServerBase(skip);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    ASSERT_FALSE(base.empty());
    const std::string where = logtest::FreshDatabase(base);
    Seed(where);
    const RunResult run = Qvprog(dir_, "log --log '" + where + "' --job boot --json");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(
        run.out.find("\"serials\":{\"used\":[500,502],\"spoiled\":[501],\"unsettled\":[503]}"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"yield_percent\":66.7"), std::string::npos) << run.out;
}

} // namespace
