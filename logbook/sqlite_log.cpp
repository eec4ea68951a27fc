// The production log in an SQLite file: one connection per log, every change in a BEGIN IMMEDIATE
// transaction and a busy timeout, so that threads, processes and stations on a shared folder
// queue for the file instead of failing.
#include <sqlite3.h>

#include <chrono>

#include "logbook/log_backend.h"
#include "platform/data_file.h"
#include "platform/file_identity.h"

namespace {

// Keeps counters, serial numbers, chip records and the log's identity in the tables of one SQLite
// file. OpenSqliteLog checks the path, opens the connection and runs Prepare, which makes or
// checks the tables, before a caller gets the log. From then on the public calls that use the
// database take the mutex, since the connection is opened without SQLite's own, and lasting
// changes go through Transaction. Helpers such as SettleIn, AppendIn, ReadIdentity and SetMeta
// take no lock and rely on their caller. The statements here make the tables except qv_meta, which
// Prepare makes first.
const char *const kSchema[] = {
    "CREATE TABLE qv_counters (name TEXT PRIMARY KEY, first INTEGER NOT NULL,"
    " step INTEGER NOT NULL, taken INTEGER NOT NULL)",
    "CREATE TABLE qv_serials (counter TEXT NOT NULL, number INTEGER NOT NULL,"
    " state TEXT NOT NULL, taken_at TEXT NOT NULL, settled_at TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (counter, number))",
    "CREATE TABLE qv_chips (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL,"
    " station TEXT NOT NULL, job TEXT NOT NULL, port TEXT NOT NULL, model TEXT NOT NULL,"
    " firmware TEXT NOT NULL, device TEXT NOT NULL, data_file TEXT NOT NULL,"
    " data_sha256 TEXT NOT NULL, serial INTEGER, steps TEXT NOT NULL, bytes INTEGER NOT NULL,"
    " seconds REAL NOT NULL, exit_code INTEGER NOT NULL)",
    "CREATE INDEX qv_chips_job_time ON qv_chips (job, time)",
};

// One prepared statement, finalized on every way out.
class Statement {
public:
    // SQL that cannot be prepared, for instance because its table is missing, leaves the statement
    // null. Stepping a null statement gives SQLITE_MISUSE, so a caller that tests only Step()
    // still ends in its error branch.
    Statement(sqlite3 *db, const char *sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // Indexes start at 1, as in ?1. SQLITE_TRANSIENT makes SQLite copy the text at once, so a
    // temporary such as the result of UtcNowIso() may be passed.
    Statement &Bind(int index, const std::string &text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // SQLite's integers are signed 64-bit. Callers cast int and unsigned values to this type,
    // since without the cast the call would be ambiguous with the double overload.
    Statement &Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement &Bind(int index, double value) {
        sqlite3_bind_double(stmt_, index, value);
        return *this;
    }
    Statement &BindNull(int index) {
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(stmt_); }
    // Columns count from 0, unlike the indexes of Bind. The length is asked for after the text, so
    // that it belongs to the UTF-8 form just fetched, and a NULL reads as "".
    std::string Text(int column) const {
        const unsigned char *text = sqlite3_column_text(stmt_, column);
        return text ? std::string(reinterpret_cast<const char *>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }
    // A NULL reads as 0, so IsNull must be asked where the two mean different things.
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// SQLite's own busy timeout looks again after ever longer sleeps, up to 100 ms; with a gang's
// processes queueing for the file, each commit then leaves the lock free most of the time before
// the next one looks, and the last of sixteen chips waits about three times the commits ahead of
// it. Looking every few milliseconds keeps the queue moving; the bound stays the same.
constexpr int kBusyLookMilliseconds = 2;

struct BusyWait {
    std::chrono::steady_clock::time_point since;
    int bound = kLogCallMilliseconds;
};

// SQLite calls this while another connection holds the lock it needs. `looks` counts the earlier
// calls for the same wait, so 0 restarts the clock. Returning 1 makes SQLite try again; 0 makes
// the waiting statement fail as busy. With a bound of 30000 the lock is tried about every 2 ms for
// 30 seconds. The steady clock keeps a change of the system time from stretching or cutting the
// wait.
int WaitForLog(void *context, int looks) {
    auto *wait = static_cast<BusyWait *>(context);
    const auto now = std::chrono::steady_clock::now();
    if (looks == 0) {
        wait->since = now;
    } else if (now - wait->since >= std::chrono::milliseconds(wait->bound)) {
        return 0;
    }
    sqlite3_sleep(kBusyLookMilliseconds);
    return 1;
}

// Where a file is, as a log's home is kept: its absolute path with links and dots resolved, and
// "DEVICE:FILE", which a copy of the file does not share.
void PlaceOf(const std::string &path, std::string &place, std::string &file) {
    place = FilePlace(path);
    file = FileIdentity(path);
}

// SQLite's own mutex: the mingw C++ library has no std::mutex, and SQLite, built thread-safe,
// has one on every system.
class LogMutex {
public:
    // A fast mutex is not recursive: a thread that locks it twice blocks itself. A method of
    // SqliteLog that holds it must therefore not call another one that locks.
    LogMutex() : mutex_(sqlite3_mutex_alloc(SQLITE_MUTEX_FAST)) {}
    ~LogMutex() { sqlite3_mutex_free(mutex_); }
    LogMutex(const LogMutex &) = delete;
    LogMutex &operator=(const LogMutex &) = delete;
    void lock() { sqlite3_mutex_enter(mutex_); }
    void unlock() { sqlite3_mutex_leave(mutex_); }

private:
    sqlite3_mutex *mutex_;
};

// Releases the mutex on every way out of a scope. Declared ahead of a method's statements, it is
// destroyed after them, so they are finalized while the mutex is still held.
class LogLock {
public:
    explicit LogLock(LogMutex &mutex) : mutex_(mutex) { mutex_.lock(); }
    ~LogLock() { mutex_.unlock(); }
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;

private:
    LogMutex &mutex_;
};

class SqliteLog final : public ProductionLog {
public:
    // Takes over `db`, which the destructor closes. SQLite keeps the address of busy_, so the
    // object must stay where it was made; the deleted copy of LogMutex keeps it from being copied
    // or moved.
    SqliteLog(sqlite3 *db, std::string path, int callMilliseconds)
        : db_(db), path_(std::move(path)) {
        busy_.bound = callMilliseconds;
        sqlite3_busy_handler(db_, WaitForLog, &busy_);
        file_ = FileIdentity(path_);
    }
    // sqlite3_close refuses while a statement is still open. Each Statement here lives within one
    // call, so none is left by now.
    ~SqliteLog() override { sqlite3_close(db_); }

    bool Prepare(LogOpening opening, std::string &error);
    bool TakeSerial(const std::string &counter, std::uint64_t first, std::uint64_t step,
                    std::uint64_t &serial, std::string &error) override;
    bool SettleSerial(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                      std::string &error) override;
    bool LogClock(std::string &iso, bool &isNow, std::string &error) override;
    bool Append(const ChipRecord &record, std::string &error) override;
    bool SettleWithRecord(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                          const ChipRecord &record, std::string &error) override;
    bool Records(const std::string &job, const std::string &sinceIso, std::vector<ChipRecord> &out,
                 std::string &error) override;
    bool Serials(const std::string &counter, std::vector<SerialEntry> &out,
                 std::string &error) override;
    std::string Shown() const override { return path_; }
    bool CheckWritable(std::string &error) override;
    bool OtherTables(std::vector<std::string> &names, std::string &error) override;
    bool Identity(LogIdentity &out, std::string &error) override;
    bool Adopt(LogIdentity &out, std::string &error) override;

private:
    // The statements of a settle and of a record, inside a transaction the caller holds.
    bool SettleIn(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                  std::string &error);
    bool AppendIn(const ChipRecord &record, std::string &error);
    bool ReadIdentity(LogIdentity &out, std::string &error);
    bool SetMeta(const char *key, const std::string &value, std::string &error);
    bool Exec(const char *sql, std::string &error);
    bool Fail(std::string &error, const std::string &what);
    // Runs `body` between BEGIN IMMEDIATE and COMMIT; a false from it, or a failed commit, rolls
    // back.
    template <typename Body> bool Transaction(std::string &error, Body body);

    // A log file removed or replaced under an open connection takes every write without a word,
    // into a file nobody will ever read: each call looks first that the path is still this file.
    bool StillThere(std::string &error);

    LogMutex mutex_;
    sqlite3 *db_;
    std::string path_;
    BusyWait busy_;
    std::string file_; // FileIdentity of the file opened
};

// An identity that could not be read at opening leaves file_ empty and counts as gone, so calls
// fail rather than write into a file that cannot be recognised.
bool SqliteLog::StillThere(std::string &error) {
    if (!file_.empty() && FileIdentity(path_) == file_) {
        return true;
    }
    error = path_ + ": the log file was removed or replaced while this qvprog had it open";
    return false;
}

// Returns false whatever happens, so that callers can write `done || Fail(...)`. A message already
// set is kept, as it lies closer to the cause. It must run before the next SQLite call on this
// connection, because sqlite3_errmsg speaks of the latest one.
bool SqliteLog::Fail(std::string &error, const std::string &what) {
    if (error.empty()) {
        error = path_ + ": " + what + ": " + sqlite3_errmsg(db_);
    }
    return false;
}

bool SqliteLog::Exec(const char *sql, std::string &error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Fail(error, "the production log cannot be written");
    }
    return true;
}

// BEGIN IMMEDIATE takes the write lock before `body` reads, so no other process can change what it
// read before it writes; TakeSerial and SettleIn depend on that. The caller holds mutex_, except
// in Prepare, which runs before the log is shared. If BEGIN itself fails, there is nothing to roll
// back.
template <typename Body> bool SqliteLog::Transaction(std::string &error, Body body) {
    error.clear();
    if (!StillThere(error) || !Exec("BEGIN IMMEDIATE", error)) {
        return false;
    }
    // The statements of `body` are its locals and so are finalized before COMMIT. A COMMIT that
    // fails as busy leaves the transaction open, and without the ROLLBACK the next BEGIN on this
    // connection would fail.
    if (!body() || !Exec("COMMIT", error)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// Inserts the key or replaces its value, so Adopt can use it both for a log that has a home and
// for one without such a row.
bool SqliteLog::SetMeta(const char *key, const std::string &value, std::string &error) {
    Statement set(db_, "INSERT INTO qv_meta (key, value) VALUES (?1, ?2)"
                       " ON CONFLICT (key) DO UPDATE SET value = ?2");
    set.Bind(1, std::string(key)).Bind(2, value);
    return set.Step() == SQLITE_DONE || Fail(error, "the production log cannot be written");
}

// OpenSqliteLog calls this before any other thread can have the log, so it takes no mutex. With
// Existing it only reads. Otherwise everything missing is made in one transaction, and a process
// killed midway leaves no half-made log.
bool SqliteLog::Prepare(LogOpening opening, std::string &error) {
    // Finalized before any transaction: a statement left open holds the file's shared lock, and
    // two processes making the log at once would each wait for the other's.
    int found = SQLITE_ERROR;
    {
        Statement meta(db_,
                       "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'qv_meta'");
        found = meta.ok() ? meta.Step() : SQLITE_ERROR;
    }
    // SQLITE_ROW means the table is there, SQLITE_DONE that it is not. Any other code means the
    // file could not be read as a database, which must not be reported as a missing log.
    if (found != SQLITE_ROW && found != SQLITE_DONE) {
        return Fail(error, "the production log cannot be read");
    }
    if (opening == LogOpening::Existing) {
        // Nothing is written: an archived log that is read-only can still be read.
        Statement read(db_, "SELECT value FROM qv_meta WHERE key = 'schema_version'");
        // A database without qv_meta and one whose qv_meta has no version get the same answer:
        // there is no production log in it.
        if (found == SQLITE_DONE || !read.ok() || read.Step() != SQLITE_ROW) {
            error = NoProductionLogText(path_);
            return false;
        }
        error = SchemaVersionProblem(path_, read.Text(0));
        return error.empty();
    }
    return Transaction(error, [&] {
        // Another process may have made the log since the look above, hence IF NOT EXISTS and the
        // version read again below, now under the write lock. Of two processes starting at once,
        // the second finds the finished log.
        if (!Exec("CREATE TABLE IF NOT EXISTS qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                  error)) {
            return false;
        }
        Statement read(db_, "SELECT value FROM qv_meta WHERE key = 'schema_version'");
        if (!read.ok()) {
            return Fail(error, "the production log cannot be read");
        }
        const int step = read.Step();
        // The log is already made, so its version decides and nothing is written.
        if (step == SQLITE_ROW) {
            error = SchemaVersionProblem(path_, read.Text(0));
            return error.empty();
        }
        if (step != SQLITE_DONE) {
            return Fail(error, "the production log cannot be read");
        }
        if (opening != LogOpening::MakeAmongOtherTables) {
            // In LIKE, '_' stands for any one character, so it is escaped; otherwise a table named
            // "qvxparts" would pass as one of the log's own. Names beginning sqlite_ belong to
            // SQLite, such as the sqlite_sequence that AUTOINCREMENT brings.
            Statement others(db_, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"
                                  " AND name NOT LIKE 'qv\\_%' ESCAPE '\\'"
                                  " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
            std::vector<std::string> names;
            while (others.Step() == SQLITE_ROW) {
                names.push_back(others.Text(0));
            }
            error = OtherTablesProblem(path_, names);
            // Returning false also rolls back the qv_meta made above, so the other database stays
            // as it was.
            if (!error.empty()) {
                return false;
            }
        }
        for (const char *sql : kSchema) {
            if (!Exec(sql, error)) {
                return false;
            }
        }
        std::string home, homeFile;
        PlaceOf(path_, home, homeFile);
        // Version, id and home are committed together with the tables, so a log made here is found
        // either complete or not at all. Its home is the place it was made in until Adopt changes
        // it.
        return SetMeta("schema_version", std::to_string(kLogSchemaVersion), error) &&
               SetMeta(kLogIdKey, NewLogId(), error) &&
               SetMeta(kLogMadeAtKey, UtcNowIso(), error) && SetMeta(kLogMadeInKey, home, error) &&
               SetMeta(kLogHomeKey, home, error) && SetMeta(kLogHomeFileKey, homeFile, error);
    });
}

// Starting from an empty LogIdentity leaves "" for each key without a row, which is how Adopt
// knows a log that has no id. Keys not listed, such as schema_version, are passed over. `place`
// and `placeFile` are looked up now rather than read from the table, so comparing them with the
// home shows a move or a copy.
bool SqliteLog::ReadIdentity(LogIdentity &out, std::string &error) {
    out = LogIdentity();
    Statement read(db_, "SELECT key, value FROM qv_meta");
    int step;
    while ((step = read.Step()) == SQLITE_ROW) {
        const std::string key = read.Text(0);
        std::string *field = key == kLogIdKey         ? &out.id
                             : key == kLogMadeAtKey   ? &out.madeAt
                             : key == kLogMadeInKey   ? &out.madeIn
                             : key == kLogHomeKey     ? &out.home
                             : key == kLogHomeFileKey ? &out.homeFile
                                                      : nullptr;
        if (field != nullptr) {
            *field = read.Text(1);
        }
    }
    PlaceOf(path_, out.place, out.placeFile);
    return step == SQLITE_DONE || Fail(error, "the production log cannot be read");
}

// The filter is the one Prepare applies before it makes a log; the two must stay alike, or this
// list would differ from the tables that stop a log from being made.
bool SqliteLog::OtherTables(std::vector<std::string> &names, std::string &error) {
    LogLock lock(mutex_);
    error.clear();
    names.clear();
    Statement read(db_, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"
                        " AND name NOT LIKE 'qv\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%'"
                        " ESCAPE '\\' ORDER BY name");
    int step;
    while ((step = read.Step()) == SQLITE_ROW) {
        names.push_back(read.Text(0));
    }
    return step == SQLITE_DONE || Fail(error, "the production log cannot be read");
}

bool SqliteLog::CheckWritable(std::string &error) {
    LogLock lock(mutex_);
    error.clear();
    // A page changed and its journal made, then nothing kept; a file no longer at the log's
    // path takes no write either.
    const bool ok = StillThere(error) && Exec("BEGIN IMMEDIATE", error) &&
                    Exec("UPDATE qv_meta SET value = value WHERE key = 'schema_version'", error);
    // Also runs when BEGIN failed. A ROLLBACK without a transaction is an error that changes
    // nothing, and Fail has already taken the message by then.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

bool SqliteLog::Identity(LogIdentity &out, std::string &error) {
    LogLock lock(mutex_);
    error.clear();
    return ReadIdentity(out, error);
}

// An id that is there is kept, so jobs that recorded it still match, and madeAt and madeIn are
// left alone. One transaction makes the new id and the new home appear together.
bool SqliteLog::Adopt(LogIdentity &out, std::string &error) {
    LogLock lock(mutex_);
    return Transaction(error, [&] {
        if (!ReadIdentity(out, error)) {
            return false;
        }
        if (out.id.empty()) {
            out.id = NewLogId();
            if (!SetMeta(kLogIdKey, out.id, error)) {
                return false;
            }
        }
        // ReadIdentity has just looked up the place: a log made at /a/log.db and opened at
        // /b/log.db gets /b/log.db as its home.
        out.home = out.place;
        out.homeFile = out.placeFile;
        return SetMeta(kLogHomeKey, out.home, error) &&
               SetMeta(kLogHomeFileKey, out.homeFile, error);
    });
}

// The counter's row stores how many numbers were taken, and NthSerial turns that into the next
// one. With first 100 and step 10, the first call finds no row, gives 100 and stores 1; the next
// reads 1, gives 110 and stores 2. Since the count goes up before the number is used, a station
// that stops in between leaves a gap, not a duplicate.
bool SqliteLog::TakeSerial(const std::string &counter, std::uint64_t first, std::uint64_t step,
                           std::uint64_t &serial, std::string &error) {
    error = CounterRuleProblem(counter, first, step);
    if (!error.empty()) {
        return false;
    }
    LogLock lock(mutex_);
    std::uint64_t number = 0;
    const bool ok = Transaction(error, [&] {
        Statement read(db_, "SELECT first, step, taken FROM qv_counters WHERE name = ?1");
        read.Bind(1, counter);
        const int found = read.Step();
        std::uint64_t taken = 0;
        if (found == SQLITE_ROW) {
            error = CounterRuleMismatch(counter, static_cast<std::uint64_t>(read.Int(0)),
                                        static_cast<std::uint64_t>(read.Int(1)), first, step);
            if (!error.empty()) {
                return false;
            }
            taken = static_cast<std::uint64_t>(read.Int(2));
        } else if (found != SQLITE_DONE) {
            return Fail(error, "the serial counter cannot be read");
        }
        if (!NthSerial(first, step, taken, number)) {
            error = "serial counter \"" + counter + "\" has no numbers left";
            return false;
        }
        // The first take inserts the row with a count of 1, as this call hands out one number;
        // later takes raise the stored count and leave the rule alone.
        Statement count(db_, "INSERT INTO qv_counters (name, first, step, taken)"
                             " VALUES (?1, ?2, ?3, 1) ON CONFLICT (name) DO UPDATE"
                             " SET taken = taken + 1");
        count.Bind(1, counter)
            .Bind(2, static_cast<std::int64_t>(first))
            .Bind(3, static_cast<std::int64_t>(step));
        Statement note(db_, "INSERT INTO qv_serials (counter, number, state, taken_at)"
                            " VALUES (?1, ?2, 'taken', ?3)");
        note.Bind(1, counter).Bind(2, static_cast<std::int64_t>(number)).Bind(3, UtcNowIso());
        // If either write fails, the false rolls back both, so the count and the rows of
        // qv_serials stay in step.
        return (count.Step() == SQLITE_DONE && note.Step() == SQLITE_DONE) ||
               Fail(error, "the serial counter cannot be written");
    });
    // Set only after the commit: a number that was rolled back will go to a later caller, so this
    // one must not see it.
    if (ok) {
        serial = number;
    }
    return ok;
}

bool SqliteLog::SettleSerial(const std::string &counter, std::uint64_t serial,
                             SerialOutcome outcome, std::string &error) {
    LogLock lock(mutex_);
    return Transaction(error, [&] { return SettleIn(counter, serial, outcome, error); });
}

bool SqliteLog::Append(const ChipRecord &record, std::string &error) {
    LogLock lock(mutex_);
    return Transaction(error, [&] { return AppendIn(record, error); });
}

bool SqliteLog::SettleWithRecord(const std::string &counter, std::uint64_t serial,
                                 SerialOutcome outcome, const ChipRecord &record,
                                 std::string &error) {
    LogLock lock(mutex_);
    // Uses the two helpers rather than SettleSerial and Append, which would commit separately and
    // block on the mutex already held here.
    return Transaction(error, [&] {
        return SettleIn(counter, serial, outcome, error) && AppendIn(record, error);
    });
}

bool SqliteLog::LogClock(std::string &iso, bool &isNow, std::string &error) {
    LogLock lock(mutex_);
    error.clear();
    isNow = false; // a file has no clock of its own: its latest record stands in
    // max() compares the times as text, which is time order for the form UtcNowIso writes. An
    // aggregate yields one row even from an empty table, with coalesce turning its NULL into "",
    // so anything but SQLITE_ROW is an error.
    Statement read(db_, "SELECT coalesce(max(time), '') FROM qv_chips");
    const int step = read.Step();
    if (step != SQLITE_ROW) {
        return Fail(error, "the records cannot be read");
    }
    iso = read.Text(0);
    return true;
}

// Reading the state and changing it happen under the caller's write lock, so two stations cannot
// both find a number taken and both settle it.
bool SqliteLog::SettleIn(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                         std::string &error) {
    const std::string shown =
        "serial number " + std::to_string(serial) + " of counter \"" + counter + "\"";
    Statement read(db_, "SELECT state FROM qv_serials WHERE counter = ?1 AND number = ?2");
    read.Bind(1, counter).Bind(2, static_cast<std::int64_t>(serial));
    // NthSerial gives no number above kLargestSerial, so a larger one is answered as never taken
    // without a search, in which the cast to a signed value could turn it into a different number.
    const int found = serial > kLargestSerial ? SQLITE_DONE : read.Step();
    if (found == SQLITE_DONE) {
        error = shown + " was never taken";
        return false;
    }
    if (found != SQLITE_ROW) {
        return Fail(error, "the serial numbers cannot be read");
    }
    if (read.Text(0) != SerialStateKey(SerialState::Taken)) {
        error = shown + " is already " + read.Text(0);
        return false;
    }
    Statement settle(db_, "UPDATE qv_serials SET state = ?3, settled_at = ?4"
                          " WHERE counter = ?1 AND number = ?2");
    settle.Bind(1, counter)
        .Bind(2, static_cast<std::int64_t>(serial))
        .Bind(3, std::string(SerialStateKey(outcome == SerialOutcome::Used ? SerialState::Used
                                                                           : SerialState::Spoiled)))
        .Bind(4, UtcNowIso());
    return settle.Step() == SQLITE_DONE || Fail(error, "the serial number cannot be settled");
}

// The parameter numbers follow the column list, and Records reads the same columns by position. A
// new column has to be added to the table, here and there together.
bool SqliteLog::AppendIn(const ChipRecord &record, std::string &error) {
    Statement insert(db_, "INSERT INTO qv_chips (time, station, job, port, model, firmware,"
                          " device, data_file, data_sha256, serial, steps, bytes, seconds,"
                          " exit_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11,"
                          " ?12, ?13, ?14)");
    insert.Bind(1, record.time)
        .Bind(2, record.station)
        .Bind(3, record.job)
        .Bind(4, record.port)
        .Bind(5, record.model)
        .Bind(6, record.firmware)
        .Bind(7, record.device)
        .Bind(8, record.dataFile)
        .Bind(9, record.dataSha256)
        .Bind(11, record.steps)
        .Bind(12, static_cast<std::int64_t>(record.bytes))
        .Bind(13, record.seconds)
        .Bind(14, static_cast<std::int64_t>(record.exitCode));
    // NULL marks a chip without a serial number. A 0 could not, since a counter may start at 0.
    if (record.serial) {
        insert.Bind(10, static_cast<std::int64_t>(*record.serial));
    } else {
        insert.BindNull(10);
    }
    return insert.Step() == SQLITE_DONE || Fail(error, "the record cannot be written");
}

bool SqliteLog::Records(const std::string &job, const std::string &sinceIso,
                        std::vector<ChipRecord> &out, std::string &error) {
    LogLock lock(mutex_);
    error.clear();
    out.clear();
    // An open connection can go on reading a file that was deleted or replaced, so without this
    // the call could list records that are no longer in the log at this path.
    if (!StillThere(error)) {
        return false;
    }
    // Times are compared as text: "2026-12-15" sorts before "2026-12-15T08:00:00Z", so a bare date
    // takes in that whole day, and "" takes in everything. Ordering by id gives the order of
    // writing, even where the stations' clocks disagree.
    Statement read(db_, "SELECT time, station, job, port, model, firmware, device, data_file,"
                        " data_sha256, serial, steps, bytes, seconds, exit_code FROM qv_chips"
                        " WHERE (?1 = '' OR job = ?1) AND time >= ?2 ORDER BY id");
    read.Bind(1, job).Bind(2, sinceIso);
    int step;
    while ((step = read.Step()) == SQLITE_ROW) {
        ChipRecord r;
        r.time = read.Text(0);
        r.station = read.Text(1);
        r.job = read.Text(2);
        r.port = read.Text(3);
        r.model = read.Text(4);
        r.firmware = read.Text(5);
        r.device = read.Text(6);
        r.dataFile = read.Text(7);
        r.dataSha256 = read.Text(8);
        // Without this test a chip that has no serial number would come back with number 0.
        if (!read.IsNull(9)) {
            r.serial = static_cast<std::uint64_t>(read.Int(9));
        }
        r.steps = read.Text(10);
        r.bytes = static_cast<std::uint64_t>(read.Int(11));
        r.seconds = read.Real(12);
        r.exitCode = static_cast<int>(read.Int(13));
        out.push_back(std::move(r));
    }
    // The loop ends on SQLITE_DONE or on an error. After an error `out` may hold the rows read so
    // far, and only the false tells that the list is incomplete.
    return step == SQLITE_DONE || Fail(error, "the records cannot be read");
}

bool SqliteLog::Serials(const std::string &counter, std::vector<SerialEntry> &out,
                        std::string &error) {
    LogLock lock(mutex_);
    error.clear();
    out.clear();
    if (!StillThere(error)) {
        return false;
    }
    // A counter's step is at least 1, so its numbers rise with each take and sorting by number
    // gives the order in which they were taken.
    Statement read(db_, "SELECT number, state, taken_at, settled_at FROM qv_serials"
                        " WHERE counter = ?1 ORDER BY number");
    read.Bind(1, counter);
    int step;
    while ((step = read.Step()) == SQLITE_ROW) {
        SerialEntry e;
        e.number = static_cast<std::uint64_t>(read.Int(0));
        SerialStateFromKey(read.Text(1), e.state);
        e.takenAt = read.Text(2);
        e.settledAt = read.Text(3);
        out.push_back(std::move(e));
    }
    return step == SQLITE_DONE || Fail(error, "the serial numbers cannot be read");
}

} // namespace

// The checks of the path come before SQLite is called, so a location refused by them leaves
// nothing created and nothing open.
std::unique_ptr<ProductionLog> OpenSqliteLog(const std::string &path, std::string &error,
                                             LogOpening opening, const LogAccess &access) {
    // A link at the log's place would make its target the database, whatever that file is.
    if (IsSymbolicLink(path)) {
        error = path + ": the production log is a symbolic link; name the log file itself";
        return nullptr;
    }
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Missing && opening == LogOpening::Existing) {
        error = "no production log at " + path;
        return nullptr;
    }
    // A missing path may go on, to be made below. Anything that exists and is not a regular file,
    // such as a folder, is refused by its kind.
    if (kind != PathKind::Missing && kind != PathKind::Regular) {
        error = path + ": the production log is " + PathKindText(kind) + ", not a log file";
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_URI stays off; and where the library was built to read URIs anyway, a name
    // that begins "file:" is made a path, so that "file:x?mode=memory" is the file of that name
    // and never a database in memory or elsewhere.
    const std::string name = path.compare(0, 5, "file:") == 0 ? "./" + path : path;
    // Only MakeIfMissing may create the file. MakeAmongOtherTables is for a database that is
    // already there, and a missing one fails in the open below.
    const int create = opening == LogOpening::MakeIfMissing ? SQLITE_OPEN_CREATE : 0;
    // SQLITE_OPEN_READWRITE falls back to reading when the file is write-protected, which lets
    // Prepare read an archived log with Existing. NOMUTEX leaves the locking between threads to
    // LogMutex. NOFOLLOW makes SQLite refuse a link itself, even one put there after the check
    // above.
    const int opened = sqlite3_open_v2(
        name.c_str(), &db,
        SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK) {
        // A failed open usually still hands back a connection, which holds the message and has to
        // be closed, so the message is read first. Without one, the text comes from the error
        // code, and closing null does nothing.
        error = path + ": the production log cannot be opened: " +
                (db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        sqlite3_close(db);
        return nullptr;
    }
    // The log owns the connection from here on, so when Prepare fails, destroying the log closes
    // it.
    auto log = std::make_unique<SqliteLog>(db, path, access.callMilliseconds);
    if (!log->Prepare(opening, error)) {
        return nullptr;
    }
    return log;
}

bool ProductionLogsAvailable() {
    return true;
}
