// A log's identity: made with the log, kept by it, and a copy, a move, another log or a log of an
// older qvprog told apart from the log a job records, on both backends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "log_test_support.h"
#include "logbook/production_log.h"

namespace {

class LogIdentityTest : public logtest::BackendLogTest {
protected:
    std::unique_ptr<ProductionLog> Open(LogOpening opening = LogOpening::MakeIfMissing) {
        std::string error;
        std::unique_ptr<ProductionLog> log = OpenProductionLog(where_, error, opening);
        EXPECT_NE(log, nullptr) << error;
        return log;
    }
    LogIdentity IdentityOf(ProductionLog &log) {
        LogIdentity found;
        std::string error;
        EXPECT_TRUE(log.Identity(found, error)) << error;
        return found;
    }
    // The log as an older qvprog made it: no identity in its meta table.
    void ForgetIdentity() { ExecInLog("DELETE FROM qv_meta WHERE key <> 'schema_version'"); }
};

TEST_P(LogIdentityTest, AMadeLogKeepsItsIdentityAndIsWhereItWasMade) {
    std::string id;
    {
        std::unique_ptr<ProductionLog> log = Open();
        ASSERT_TRUE(log);
        const LogIdentity made = IdentityOf(*log);
        EXPECT_TRUE(IsLogId(made.id)) << made.id;
        EXPECT_FALSE(made.madeAt.empty());
        EXPECT_EQ("", LogIdentityProblem(made.id, made, where_));
        id = made.id;
    }
    std::unique_ptr<ProductionLog> again = Open(LogOpening::Existing);
    ASSERT_TRUE(again);
    const LogIdentity found = IdentityOf(*again);
    EXPECT_EQ(id, found.id);
    EXPECT_EQ("", LogIdentityProblem(id, found, where_));

    const std::string other = NewLogId();
    EXPECT_NE(other, id);
    EXPECT_NE(std::string::npos,
              LogIdentityProblem(other, found, where_).find("but " + where_ + " is log " + id))
        << LogIdentityProblem(other, found, where_);
    EXPECT_NE(std::string::npos,
              LogIdentityProblem("", found, where_).find("records no log identity"));
}

TEST_P(LogIdentityTest, ALogOfAnOlderQvprogIsTakenUpOnlyByAdoption) {
    {
        std::unique_ptr<ProductionLog> log = Open();
        ASSERT_TRUE(log);
        std::uint64_t serial = 0;
        std::string error;
        ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;
    }
    ForgetIdentity();
    std::unique_ptr<ProductionLog> log = Open(LogOpening::Existing);
    ASSERT_TRUE(log);
    const LogIdentity old = IdentityOf(*log);
    EXPECT_EQ("", old.id);
    const std::string expected = NewLogId();
    EXPECT_NE(std::string::npos,
              LogIdentityProblem(expected, old, where_).find("made by an older qvprog"));
    LogIdentity adopted;
    std::string error;
    ASSERT_TRUE(log->Adopt(adopted, error)) << error;
    EXPECT_TRUE(IsLogId(adopted.id));
    EXPECT_EQ(adopted.id, IdentityOf(*log).id);
    EXPECT_EQ("", LogIdentityProblem(adopted.id, IdentityOf(*log), where_));
    // Its numbering went on.
    std::uint64_t serial = 0;
    ASSERT_TRUE(log->TakeSerial("boot", 1, 1, serial, error)) << error;
    EXPECT_EQ(2u, serial);
}

TEST_P(LogIdentityTest, OpeningAnExistingLogNeverMakesOne) {
    if (GetParam() == "SQLite") {
        std::string error;
        EXPECT_EQ(nullptr, OpenProductionLog(where_, error, LogOpening::Existing));
        EXPECT_NE(std::string::npos, error.find("no production log at " + where_)) << error;
        EXPECT_FALSE(std::filesystem::exists(where_));
        // Someone else's database stays as it was.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE parts (id INTEGER)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    std::string error;
    EXPECT_EQ(nullptr, OpenProductionLog(where_, error, LogOpening::Existing));
    EXPECT_NE(std::string::npos, error.find("holds no production log")) << error;
    // Nothing of ours was left behind: a second look says the same.
    EXPECT_EQ(nullptr, OpenProductionLog(where_, error, LogOpening::Existing));
    EXPECT_NE(std::string::npos, error.find("holds no production log")) << error;
}

// A database that holds tables of others gets no log of ours unless told, and a log among them
// is not read as one by `qvprog log` unless told.
TEST_P(LogIdentityTest, ADatabaseOfOthersGetsNoLogUnlessTold) {
    if (GetParam() == "SQLite") {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE parts (id INTEGER)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    } else {
        ASSERT_EQ(logtest::ServerExec(where_, "CREATE TABLE parts (id INTEGER)"), "");
    }
    std::string error;
    EXPECT_EQ(nullptr, OpenProductionLog(where_, error));
    EXPECT_NE(std::string::npos, error.find("holds tables that are not a production log's (parts)"))
        << error;
    EXPECT_EQ(nullptr, OpenProductionLog(where_, error, LogOpening::Existing));
    std::unique_ptr<ProductionLog> log =
        OpenProductionLog(where_, error, LogOpening::MakeAmongOtherTables);
    ASSERT_NE(log, nullptr) << error;
    std::vector<std::string> others;
    ASSERT_TRUE(log->OtherTables(others, error)) << error;
    EXPECT_EQ(std::vector<std::string>{"parts"}, others);
    log.reset();

    const std::string command = std::string(QVPROG_PATH) + " log --job boot --log '" + where_ + "'";
    EXPECT_NE(0, std::system((command + " >/dev/null 2>&1").c_str()));
    EXPECT_EQ(0, std::system((command + " --other-tables >/dev/null 2>&1").c_str()));
}

INSTANTIATE_TEST_SUITE_P(Backends, LogIdentityTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto &info) { return info.param; });

// A copy of an SQLite log is a second counter that would hand out the same numbers; a moved one
// is the log, away from its home. Both are told apart from the log in its place.
TEST(SqliteLogHome, ACopyAndAMoveAreToldApartAndAdoptionTakesThemUp) {
    namespace fs = std::filesystem;
    const std::string dir = logtest::MemoryScratchDir();
    const std::string home = dir + "/line.qvlog", copy = dir + "/copy.qvlog",
                      moved = dir + "/archive.qvlog";
    std::string error, id;
    {
        std::unique_ptr<ProductionLog> log = OpenProductionLog(home, error);
        ASSERT_TRUE(log) << error;
        LogIdentity made;
        ASSERT_TRUE(log->Identity(made, error)) << error;
        EXPECT_EQ(fs::weakly_canonical(home).string(), made.home);
        EXPECT_EQ(made.home, made.madeIn);
        id = made.id;
    }
    fs::copy_file(home, copy);
    const struct {
        std::string path;
        const char *problem;
    } cases[] = {{copy, " is a copy of log "}, {moved, " was moved: its home is "}};
    fs::rename(home, moved);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<ProductionLog> log = OpenProductionLog(c.path, error, LogOpening::Existing);
        ASSERT_TRUE(log) << error;
        LogIdentity found;
        ASSERT_TRUE(log->Identity(found, error)) << error;
        EXPECT_EQ(id, found.id);
        const std::string problem = LogIdentityProblem(id, found, c.path);
        EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
        EXPECT_NE(std::string::npos, problem.find(fs::weakly_canonical(home).string())) << problem;
    }
    std::unique_ptr<ProductionLog> log = OpenProductionLog(moved, error, LogOpening::Existing);
    ASSERT_TRUE(log) << error;
    LogIdentity adopted;
    ASSERT_TRUE(log->Adopt(adopted, error)) << error;
    EXPECT_EQ(id, adopted.id);
    LogIdentity found;
    ASSERT_TRUE(log->Identity(found, error)) << error;
    EXPECT_EQ("", LogIdentityProblem(id, found, moved));
    // It lives in the archive now and still knows where it was made.
    EXPECT_EQ(fs::weakly_canonical(moved).string(), found.home);
    EXPECT_EQ(fs::weakly_canonical(home).string(), found.madeIn);
    logtest::RemoveDir(dir);
}

} // namespace
