// Where the production-log tests keep their databases: a fresh SQLite file in a scratch folder,
// or a fresh database on the PostgreSQL server that CTest starts for them (pg_server.sh).
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace logtest {

inline std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

// The running test's name as a folder or database name.
inline std::string TestKey() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string key = std::string(info->test_suite_name()) + "_" + info->name();
    std::string out;
    for (char c : key) {
        out += std::isalnum(static_cast<unsigned char>(c))
                   ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                   : '_';
    }
    return out;
}

inline std::string ScratchDir() {
    const std::string dir = std::string(QV_BINARY_DIR) + "/tests/logbook/scratch/" + TestKey();
    EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    return dir;
}

// A scratch folder in memory when the machine has one (/dev/shm): an SQLite commit on disk waits
// for its sync, and the two-station test commits 800 times. The caller removes it.
inline std::string MemoryScratchDir() {
    char path[] = "/dev/shm/qv-logbook.XXXXXX";
    if (mkdtemp(path) != nullptr) {
        return path;
    }
    return ScratchDir();
}

inline void RemoveDir(const std::string &dir) {
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The server's base connection string (database "postgres"); "" with `skip` set when the
// server programs are not installed. A server that should be running and is not is a failure.
inline std::string ServerBase(std::string &skip) {
    const char *state = std::getenv("QV_PG_STATE");
    if (state == nullptr) {
        ADD_FAILURE() << "QV_PG_STATE is not set: run this test through ctest, which starts the "
                         "PostgreSQL server (fixture logbook_postgres)";
        return "";
    }
    const std::string unavailable = Slurp(std::string(state) + "/unavailable");
    if (!unavailable.empty()) {
        skip = Trimmed(unavailable);
        return "";
    }
    const std::string base = Trimmed(Slurp(std::string(state) + "/conninfo"));
    if (base.empty()) {
        ADD_FAILURE() << "the test PostgreSQL server is not running (no " << state << "/conninfo)";
    }
    return base;
}

// `base` with its database swapped for `database`.
inline std::string WithDatabase(const std::string &base, const std::string &database) {
    const std::size_t slash = base.find("/postgres?");
    return base.substr(0, slash + 1) + database + base.substr(slash + 9);
}

// Runs one statement on the server's "postgres" database; "" or the server's error.
inline std::string ServerExec(const std::string &conninfo, const std::string &sql) {
    PGconn *conn = PQconnectdb(conninfo.c_str());
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult *result = PQexec(conn, sql.c_str());
        if (PQresultStatus(result) != PGRES_COMMAND_OK &&
            PQresultStatus(result) != PGRES_TUPLES_OK) {
            error = PQerrorMessage(conn);
        }
        PQclear(result);
    }
    PQfinish(conn);
    return error;
}

// A new, empty database for the running test; its connection string.
inline std::string FreshDatabase(const std::string &base) {
    const std::string name = "t_" + TestKey().substr(0, 60);
    EXPECT_EQ(ServerExec(base, "DROP DATABASE IF EXISTS " + name), "");
    EXPECT_EQ(ServerExec(base, "CREATE DATABASE " + name), "");
    return WithDatabase(base, name);
}

// A test's log on `backend`: "SQLite", a file in `dir`; "PostgreSQL", a fresh database. "" with
// `skip` saying why when the server is not there.
inline std::string BackendLog(const std::string &backend, const std::string &dir,
                              std::string &skip) {
    if (backend == "SQLite") {
        return dir + "/line.qvlog";
    }
    const std::string base = ServerBase(skip);
    if (!skip.empty()) {
        return "";
    }
    EXPECT_FALSE(base.empty());
    return base.empty() ? "" : FreshDatabase(base);
}

// A test of both backends (its parameter names one): a fresh log's place in `where_`, the
// scratch folder `dir_` removed after it; skipped where the server is not there.
class BackendLogTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir_ = MemoryScratchDir();
        std::string skip;
        where_ = BackendLog(GetParam(), dir_, skip);
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
        ASSERT_FALSE(where_.empty());
    }
    void TearDown() override { RemoveDir(dir_); }

    // Runs `sql` on the log's database behind the log's back, as another program would.
    void ExecInLog(const std::string &sql) {
        if (GetParam() == "SQLite") {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        } else {
            EXPECT_EQ(ServerExec(where_, sql), "");
        }
    }

    std::string dir_;
    std::string where_;
};

} // namespace logtest
