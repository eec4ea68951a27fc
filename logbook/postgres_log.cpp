// The production log on a PostgreSQL server shared by several stations: every call one
// transaction, the counter's row locked while its next number is taken, every value passed
// apart from the SQL text.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "logbook/libpq_library.h"
#include "logbook/log_backend.h"

namespace {

// Only called once OpenPostgresLog has loaded the library.
const LibPq &Pq() {
    // The result is dereferenced unchecked, so a caller must already have had a non-null answer
    // from LoadLibPq, as both functions at the end of the file make sure of.
    std::string unused;
    return *LoadLibPq(unused);
}

// Run in this order by Open, inside the transaction that also writes the version row. There is no
// IF NOT EXISTS here: a table left over without a version row makes the whole opening fail and
// roll back. The index comes last because it needs qv_chips. The column serial alone may be NULL
// in qv_chips, for a chip without a number.
const char *const kSchema[] = {
    "CREATE TABLE qv_counters (name TEXT PRIMARY KEY, first BIGINT NOT NULL,"
    " step BIGINT NOT NULL, taken BIGINT NOT NULL)",
    "CREATE TABLE qv_serials (counter TEXT NOT NULL, number BIGINT NOT NULL,"
    " state TEXT NOT NULL, taken_at TEXT NOT NULL, settled_at TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (counter, number))",
    "CREATE TABLE qv_chips (id BIGSERIAL PRIMARY KEY, time TEXT NOT NULL,"
    " station TEXT NOT NULL, job TEXT NOT NULL, port TEXT NOT NULL, model TEXT NOT NULL,"
    " firmware TEXT NOT NULL, device TEXT NOT NULL, data_file TEXT NOT NULL,"
    " data_sha256 TEXT NOT NULL, serial BIGINT, steps TEXT NOT NULL, bytes BIGINT NOT NULL,"
    " seconds DOUBLE PRECISION NOT NULL, exit_code INTEGER NOT NULL)",
    "CREATE INDEX qv_chips_job_time ON qv_chips (job, time)",
};

// Taken by every station that makes the schema, so that two first uses do not collide.
constexpr const char *kSchemaLock = "SELECT pg_advisory_xact_lock(7451203318)";

// The tables and views in the log's schema that are not ours.
constexpr const char *kOtherTables =
    "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
    " AND table_name NOT LIKE 'qv\\_%' ORDER BY table_name";

// The password of a connection string, so that no message of the server's can show it.
std::string PasswordOf(const std::string &conninfo) {
    // Stays empty when the string is malformed or holds no password. The parser fills `val` only
    // for options the string itself gives, so a password from the environment is not found here.
    std::string password;
    char *problem = nullptr;
    PQconninfoOption *options = Pq().conninfoParse(conninfo.c_str(), &problem);
    // The parser allocates the message and leaves its release to the caller. Its text is dropped
    // here because OpenPostgresLog parses the string again and reports the problem itself.
    Pq().freemem(problem);
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        if (std::string(o->keyword) == "password" && o->val) {
            password = o->val;
        }
    }
    Pq().conninfoFree(options);
    return password;
}

// Libpq ends its messages with a newline, which would break the one-line errors built from them,
// so the tail is trimmed first. Then each occurrence of the password is masked: "a b c\n" with the
// password "b" becomes "a **** c".
std::string Scrubbed(std::string text, const std::string &password) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // An empty password must skip the loop: an empty search string is found at every position, so
    // masks would be inserted without end.
    if (!password.empty()) {
        // Past each mask: a password such as "**" would otherwise be found in it again forever.
        for (std::size_t at = 0; (at = text.find(password, at)) != std::string::npos; at += 4) {
            text.replace(at, password.size(), "****");
        }
    }
    return text;
}

// One result, cleared on every way out.
class Result {
public:
    // Takes ownership of what Run returns, nullptr included. Libpq reports a null result as a
    // fatal error with no rows and clears it as a no-op, so a failed Run needs no separate check
    // before Ok().
    explicit Result(PGresult *result) : result_(result) {}
    ~Result() { Pq().clear(result_); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    bool Ok() const {
        const ExecStatusType s = Pq().resultStatus(result_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int Rows() const { return Pq().ntuples(result_); }
    std::string Text(int row, int column) const {
        // The row and column must exist, since libpq returns a null pointer for a position out of
        // range. An SQL NULL comes back as an empty string; IsNull tells the two apart.
        return std::string(Pq().getvalue(result_, row, column),
                           static_cast<std::size_t>(Pq().getlength(result_, row, column)));
    }
    bool IsNull(int row, int column) const { return Pq().getisnull(result_, row, column) != 0; }
    std::uint64_t Number(int row, int column) const {
        // A NULL reads as 0 here, so a nullable column has to be tested with IsNull first.
        return std::strtoull(Pq().getvalue(result_, row, column), nullptr, 10);
    }

private:
    PGresult *result_;
};

using Clock = std::chrono::steady_clock;

// Replaces libpq's default processor, which prints every notice to stderr.
void IgnoreNotice(void *, const char *) {}

// One connection, used by one call at a time. A public method that talks to the server locks
// mutex_, starts its clock with StartCall (directly or through Transaction) and sends its
// statements through Run. The mutex is not recursive, so a public method must not call another
// that locks; statements shared by several of them sit in private methods that expect the lock to
// be held.
class PostgresLog final : public ProductionLog {
public:
    PostgresLog(std::vector<std::string> keywords, std::vector<std::string> values,
                std::string shown, std::string password, int callMilliseconds)
        : keywords_(std::move(keywords)), values_(std::move(values)), shown_(std::move(shown)),
          password_(std::move(password)), callMilliseconds_(callMilliseconds) {}
    ~PostgresLog() override { Drop(); }

    // The first connection, its bounds set and the schema made or checked, as `opening` allows.
    bool Open(LogOpening opening, std::string &error);
    bool TakeSerial(const std::string &counter, std::uint64_t first, std::uint64_t step,
                    std::uint64_t &serial, std::string &error) override;
    bool SettleSerial(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                      std::string &error) override;
    bool Append(const ChipRecord &record, std::string &error) override;
    bool SettleWithRecord(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                          const ChipRecord &record, std::string &error) override;
    bool Records(const std::string &job, const std::string &sinceIso, std::vector<ChipRecord> &out,
                 std::string &error) override;
    bool Serials(const std::string &counter, std::vector<SerialEntry> &out,
                 std::string &error) override;
    bool LogClock(std::string &iso, bool &isNow, std::string &error) override;
    // Needs no lock, since shown_ does not change after construction.
    std::string Shown() const override { return shown_; }
    bool CheckWritable(std::string &error) override;
    bool OtherTables(std::vector<std::string> &names, std::string &error) override;
    bool Identity(LogIdentity &out, std::string &error) override;
    bool Adopt(LogIdentity &out, std::string &error) override;

private:
    // Every call starts here: its own clock, which everything it waits for ends at, and a
    // connection (made again after a failure). False with `error` when there is none.
    bool StartCall(std::string &error);
    // Waits for the socket until the deadline; false (and `problem_` said) when it passed.
    bool Wait(short events);
    // A connection that failed once is never trusted again: libpq may still call it good after
    // a statement the server never answered, and the next call would fail on it too. Closing it
    // also ends, on the server, a transaction it left open.
    void Drop();
    bool Connect();
    bool Connected(std::string &error);
    // The statements of a settle and of a record, inside a transaction the caller holds.
    bool SettleIn(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                  std::string &error);
    bool AppendIn(const ChipRecord &record, std::string &error);
    bool ReadIdentity(LogIdentity &out, std::string &error);
    // Runs `sql` with its parameters as text (nullptr is NULL), never spliced into it; nullptr
    // when it failed, the connection then dropped and `problem_` saying why.
    PGresult *Run(const char *sql, const std::vector<const char *> &values);
    // For parameters that are never NULL. A caller that needs a NULL, as AppendIn does for the
    // serial number, builds the pointer list itself and uses the other overload.
    PGresult *Run(const char *sql, const std::vector<std::string> &params = {});
    bool Fail(std::string &error, const std::string &what);
    bool Exec(const char *sql, std::string &error, const std::vector<std::string> &params = {});
    template <typename Body> bool Transaction(std::string &error, Body body);

    // Guards the connection, the deadline and problem_, all of which belong to the call in
    // progress.
    std::mutex mutex_;
    // Null whenever there is no usable connection; the next StartCall then makes a new one.
    PGconn *conn_ = nullptr;
    // Parallel to values_: entry i of one belongs to entry i of the other. Both are kept for the
    // object's lifetime because every reconnection uses them again.
    std::vector<std::string> keywords_;
    std::vector<std::string> values_;
    std::string shown_;
    std::string password_;
    int callMilliseconds_;
    // A fixed point in time rather than a length, so reconnecting, BEGIN, the statements and
    // COMMIT share one allowance instead of each getting a fresh one.
    Clock::time_point deadline_{};
    // The low-level reason for the latest failure. Run clears it before sending, Wait or libpq's
    // message fills it, and Fail puts it, scrubbed, behind the caller's own words.
    std::string problem_;
};

// Each round computes the remaining time afresh, so a signal that interrupts poll neither ends the
// wait nor extends it.
bool PostgresLog::Wait(short events) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        // The cast drops fractions, so less than a whole millisecond counts as passed. Going on
        // with a negative value would be worse than useless: poll takes it as "wait forever".
        if (left.count() <= 0) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", callMilliseconds_ / 1000.0);
            problem_ = std::string("the server did not answer within ") + seconds + " s";
            return false;
        }
        // The socket is asked for in every round because libpq may change it while connecting, for
        // instance when it moves on to the next host.
        pollfd fd{Pq().socket(conn_), events, 0};
        if (fd.fd < 0) {
            problem_ = "the connection is closed";
            return false;
        }
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        // An error or hang-up on the socket also counts as ready; the libpq call that follows the
        // wait then finds the failure and words it.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            problem_ = std::string("cannot wait for the server: ") + std::strerror(errno);
            return false;
        }
    }
}

// Leaves problem_ alone, so the reason for the failure can still be reported after the connection
// is gone. Calling it without a connection does nothing.
void PostgresLog::Drop() {
    if (conn_ != nullptr) {
        Pq().finish(conn_);
        conn_ = nullptr;
    }
}

// Drives libpq's non-blocking connect by hand, so that the wait for the server ends at the call's
// deadline. On success the connection is non-blocking and has its time bounds set; on failure
// conn_ is null and problem_ says why.
bool PostgresLog::Connect() {
    std::vector<const char *> keywords, values;
    for (std::size_t i = 0; i < keywords_.size(); ++i) {
        keywords.push_back(keywords_[i].c_str());
        values.push_back(values_[i].c_str());
    }
    // Libpq takes both arrays without a length and stops at the null keyword.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 makes libpq take a dbname value literally instead of expanding it as another
    // connection string.
    conn_ = Pq().connectStartParams(keywords.data(), values.data(), 0);
    if (conn_ == nullptr) {
        problem_ = "out of memory";
        return false;
    }
    // Libpq asks that a fresh connection be treated as if the last poll had said "writing", so the
    // first wait is for a writable socket. A start that failed at once shows as CONNECTION_BAD,
    // skips the loop and is reported below.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (Pq().status(conn_) != CONNECTION_BAD && state != PGRES_POLLING_OK &&
           state != PGRES_POLLING_FAILED) {
        if (!Wait(state == PGRES_POLLING_READING ? POLLIN : POLLOUT)) {
            Drop();
            return false;
        }
        state = Pq().connectPoll(conn_);
    }
    if (state != PGRES_POLLING_OK) {
        // The message belongs to the connection, so it must be copied before Drop frees it.
        problem_ = Pq().errorMessage(conn_);
        Drop();
        return false;
    }
    // "relation already exists, skipping" and the like are not for the user.
    Pq().setNoticeProcessor(conn_, IgnoreNotice, nullptr);
    // From here on a send may return with data still unsent, which is why Run flushes. This has to
    // come before the first Run, or a stalled server could block a send past the deadline.
    if (Pq().setnonblocking(conn_, 1) != 0) {
        problem_ = Pq().errorMessage(conn_);
        Drop();
        return false;
    }
    // The server's own bounds, below ours, so that a lock held by another station ends in the
    // server's clear refusal rather than in our deadline.
    for (const std::string &bound :
         {"SET lock_timeout = " + std::to_string(callMilliseconds_ * 3 / 4),
          "SET statement_timeout = " + std::to_string(callMilliseconds_)}) {
        // SET takes no bound parameters, so the number is written into the text; it comes from an
        // int. With 10000 ms per call the bounds are 7500 for a lock and 10000 for a statement.
        PGresult *set = Run(bound.c_str(), std::vector<const char *>{});
        // Run has already dropped the connection and filled problem_, so nothing is left to tidy
        // up.
        if (set == nullptr) {
            return false;
        }
        Pq().clear(set);
    }
    return true;
}

// Clearing the error matters to what follows: Fail writes only into an empty one, so a text left
// from an earlier call would hide the new reason.
bool PostgresLog::StartCall(std::string &error) {
    error.clear();
    deadline_ = Clock::now() + std::chrono::milliseconds(callMilliseconds_);
    return Connected(error);
}

// Looks only at the state libpq remembers and sends nothing. A connection the server closed in the
// meantime therefore passes here, fails in the first statement and is replaced by the next call.
bool PostgresLog::Connected(std::string &error) {
    if (conn_ != nullptr && Pq().status(conn_) == CONNECTION_OK) {
        return true;
    }
    Drop();
    return Connect() || Fail(error, "cannot connect");
}

// Sends one statement and gathers its answer without ever blocking in libpq: flush until all is
// sent, read until a result is complete, repeat until no result is left. The caller owns the
// result returned. Any failure closes the connection, including a plain refusal by the server such
// as a broken constraint, and so ends an open transaction too.
PGresult *PostgresLog::Run(const char *sql, const std::vector<const char *> &values) {
    // Reached after an earlier statement of the same call dropped the connection, as with the
    // closing ROLLBACK. problem_ is left as it was.
    if (conn_ == nullptr) {
        return nullptr;
    }
    // A reason set by Wait takes precedence over libpq's message, which knows nothing of our
    // deadline. The message is read before Drop frees the connection that holds it.
    auto failed = [&](PGresult *result) -> PGresult * {
        if (problem_.empty()) {
            problem_ = Pq().errorMessage(conn_);
        }
        Pq().clear(result);
        Drop();
        return nullptr;
    };
    // Must come before anything that can fail, because `failed` keeps a reason it finds already
    // there.
    problem_.clear();
    // The null arrays leave the parameter types to the server and mark all values as text. The
    // final 0 asks for text results, which Text and Number rely on.
    if (Pq().sendQueryParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                             nullptr, nullptr, 0) == 0) {
        return failed(nullptr);
    }
    // A flush returns 1 while data is unsent and -1 on an error. Input is read here too, because a
    // server blocked on sending to us may stop reading, and neither side would then move.
    for (int flushed; (flushed = Pq().flush(conn_)) != 0;) {
        if (flushed < 0 || !Wait(POLLIN | POLLOUT) || Pq().consumeInput(conn_) == 0) {
            return failed(nullptr);
        }
    }
    // One statement, one result; anything after it is read to the end all the same.
    PGresult *answer = nullptr;
    for (;;) {
        // Fetching a result while libpq is still busy would block with no regard to the deadline,
        // so input is awaited and consumed first.
        while (Pq().isBusy(conn_)) {
            if (!Wait(POLLIN) || Pq().consumeInput(conn_) == 0) {
                return failed(answer);
            }
        }
        PGresult *next = Pq().getResult(conn_);
        if (next == nullptr) {
            break;
        }
        // The latest result replaces the one before it, except that a failure, once seen, is kept.
        // The loop must run until libpq returns null, or the connection would not accept another
        // statement.
        const ExecStatusType s = Pq().resultStatus(answer);
        if (answer != nullptr && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            Pq().clear(next);
        } else {
            Pq().clear(answer);
            answer = next;
        }
    }
    const ExecStatusType s = Pq().resultStatus(answer);
    if (answer == nullptr || (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)) {
        return failed(answer);
    }
    return answer;
}

// The pointers refer into `params`, which outlives the call they are passed to.
PGresult *PostgresLog::Run(const char *sql, const std::vector<std::string> &params) {
    std::vector<const char *> values;
    for (const std::string &p : params) {
        values.push_back(p.c_str());
    }
    return Run(sql, values);
}

// The first reason wins, so an outer step that fails as a consequence cannot overwrite it. The
// result is false in every case, which lets callers write `ok || Fail(...)`.
bool PostgresLog::Fail(std::string &error, const std::string &what) {
    if (error.empty()) {
        error = shown_ + ": " + what + ": " + Scrubbed(problem_, password_);
    }
    return false;
}

// Also used for BEGIN and COMMIT, so their failures carry the same words.
bool PostgresLog::Exec(const char *sql, std::string &error,
                       const std::vector<std::string> &params) {
    Result result(Run(sql, params));
    return result.Ok() || Fail(error, "the production log cannot be written");
}

// Runs `body` between BEGIN and COMMIT under one deadline. The body returns false to give
// everything up and must have set `error` by then; the caller must hold mutex_. True means the
// server confirmed the COMMIT.
template <typename Body> bool PostgresLog::Transaction(std::string &error, Body body) {
    if (!StartCall(error) || !Exec("BEGIN", error)) {
        return false;
    }
    if (!body() || !Exec("COMMIT", error)) {
        // A refusal of ours leaves a good connection with an open transaction.
        Result(Run("ROLLBACK"));
        return false;
    }
    return true;
}

// Everything happens in one transaction, so another station sees either no version row or the
// complete schema. The advisory lock is released when that transaction ends, whichever way it
// ends.
bool PostgresLog::Open(LogOpening opening, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Transaction(error, [&] {
        if (!Exec(kSchemaLock, error) ||
            !Exec("CREATE TABLE IF NOT EXISTS qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                  error)) {
            return false;
        }
        // The version row, not the presence of tables, decides whether a log exists here: qv_meta
        // has just been created if it was missing.
        Result read(Run("SELECT value FROM qv_meta WHERE key = 'schema_version'"));
        if (!read.Ok()) {
            return Fail(error, "the production log cannot be read");
        }
        if (read.Rows() > 0) {
            error = SchemaVersionProblem(shown_, read.Text(0, 0));
            return error.empty();
        }
        // Returning false rolls back, which also removes a qv_meta created a moment ago, as table
        // creation is transactional in PostgreSQL. Looking for an existing log thus leaves no
        // trace.
        if (opening == LogOpening::Existing) {
            error = NoProductionLogText(shown_);
            return false;
        }
        // Checked only when a log is about to be made; one that already exists has returned above,
        // whatever tables lie beside it.
        if (opening != LogOpening::MakeAmongOtherTables) {
            Result others(Run(kOtherTables));
            if (!others.Ok()) {
                return Fail(error, "the production log cannot be read");
            }
            std::vector<std::string> names;
            for (int row = 0; row < others.Rows(); ++row) {
                names.push_back(others.Text(row, 0));
            }
            error = OtherTablesProblem(shown_, names);
            if (!error.empty()) {
                return false;
            }
        }
        for (const char *sql : kSchema) {
            if (!Exec(sql, error)) {
                return false;
            }
        }
        // The version, the log's id and the time it was made go in as one statement, so a new log
        // has all three.
        return Exec(
            "INSERT INTO qv_meta (key, value) VALUES ('schema_version', $1), ($2, $3),"
            " ($4, $5)",
            error,
            {std::to_string(kLogSchemaVersion), kLogIdKey, NewLogId(), kLogMadeAtKey, UtcNowIso()});
    });
}

// A key with no row leaves its field empty, as for a log that has no id yet. Takes no lock and
// starts no call, so that Adopt can use it inside its transaction.
bool PostgresLog::ReadIdentity(LogIdentity &out, std::string &error) {
    out = LogIdentity();
    Result read(Run("SELECT key, value FROM qv_meta WHERE key IN ($1, $2)",
                    std::vector<std::string>{kLogIdKey, kLogMadeAtKey}));
    if (!read.Ok()) {
        return Fail(error, "the production log cannot be read");
    }
    for (int row = 0; row < read.Rows(); ++row) {
        (read.Text(row, 0) == kLogIdKey ? out.id : out.madeAt) = read.Text(row, 1);
    }
    return true;
}

// A single SELECT needs no BEGIN, since the server wraps it in a transaction of its own. After a
// failure the list is empty, not stale.
bool PostgresLog::OtherTables(std::vector<std::string> &names, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    names.clear();
    if (!StartCall(error)) {
        return false;
    }
    Result read(Run(kOtherTables));
    if (!read.Ok()) {
        return Fail(error, "the production log cannot be read");
    }
    for (int row = 0; row < read.Rows(); ++row) {
        names.push_back(read.Text(row, 0));
    }
    return true;
}

bool PostgresLog::CheckWritable(std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool ok =
        StartCall(error) && Exec("BEGIN", error) &&
        Exec("UPDATE qv_meta SET value = value WHERE key = 'schema_version'", error) &&
        Exec("INSERT INTO qv_chips (time, station, job, port, model, firmware, device, data_file,"
             " data_sha256, steps, bytes, seconds, exit_code) VALUES ('', '', '', '', '', '', '',"
             " '', '', '', 0, 0, 0)",
             error);
    // Nothing kept; on a connection dropped for a failure there is nothing to roll back.
    Result(Run("ROLLBACK"));
    return ok;
}

bool PostgresLog::Identity(LogIdentity &out, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return StartCall(error) && ReadIdentity(out, error);
}

// An id that is already there wins: the insert then does nothing, the new id is discarded, and
// reading back returns the one actually stored. This also settles two stations adopting at once.
bool PostgresLog::Adopt(LogIdentity &out, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A server's log has no file to be copied; only one made by an older qvprog gains an id.
    return Transaction(error, [&] {
        return Exec("INSERT INTO qv_meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING",
                    error, {kLogIdKey, NewLogId()}) &&
               ReadIdentity(out, error);
    });
}

// Hands out the counter's next number and records it as taken, both in one transaction, so a
// failure before the commit uses up no number. `serial` is written only on success.
bool PostgresLog::TakeSerial(const std::string &counter, std::uint64_t first, std::uint64_t step,
                             std::uint64_t &serial, std::string &error) {
    // A rule that cannot work is refused before waiting for the mutex or the server.
    error = CounterRuleProblem(counter, first, step);
    if (!error.empty()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t number = 0;
    const bool ok = Transaction(error, [&] {
        // The row exists before it is locked, so that two first uses queue on it too.
        if (!Exec("INSERT INTO qv_counters (name, first, step, taken) VALUES ($1, $2, $3, 0)"
                  " ON CONFLICT (name) DO NOTHING",
                  error, {counter, std::to_string(first), std::to_string(step)})) {
            return false;
        }
        // FOR UPDATE holds the row until the transaction ends. A second station waits here and
        // then reads the raised count, so the two cannot get the same number.
        Result read(Run("SELECT first, step, taken FROM qv_counters WHERE name = $1 FOR UPDATE",
                        {counter}));
        if (!read.Ok() || read.Rows() != 1) {
            return Fail(error, "the serial counter cannot be read");
        }
        // The row may have been made earlier with another first number or step. The insert above
        // leaves such a row as it is, so the stored rule is compared with the one asked for.
        error = CounterRuleMismatch(counter, read.Number(0, 0), read.Number(0, 1), first, step);
        if (!error.empty()) {
            return false;
        }
        // `taken` is how many numbers were handed out before this one: 0 for the first call, 2 for
        // the third.
        if (!NthSerial(first, step, read.Number(0, 2), number)) {
            error = "serial counter \"" + counter + "\" has no numbers left";
            return false;
        }
        // The count and the number's own row change together. The primary key on counter and
        // number is a second barrier against handing out a duplicate.
        return Exec("UPDATE qv_counters SET taken = taken + 1 WHERE name = $1", error, {counter}) &&
               Exec("INSERT INTO qv_serials (counter, number, state, taken_at)"
                    " VALUES ($1, $2, 'taken', $3)",
                    error, {counter, std::to_string(number), UtcNowIso()});
    });
    // Set only after the commit, so a caller never holds a number from a transaction that was
    // rolled back.
    if (ok) {
        serial = number;
    }
    return ok;
}

bool PostgresLog::SettleSerial(const std::string &counter, std::uint64_t serial,
                               SerialOutcome outcome, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Transaction(error, [&] { return SettleIn(counter, serial, outcome, error); });
}

// Either both the settling and the record are kept or neither is. Settling comes first, so a
// number that was never taken or is already settled stops the call before a record is written.
bool PostgresLog::SettleWithRecord(const std::string &counter, std::uint64_t serial,
                                   SerialOutcome outcome, const ChipRecord &record,
                                   std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Transaction(error, [&] {
        return SettleIn(counter, serial, outcome, error) && AppendIn(record, error);
    });
}

// A number can be settled once, from taken to used or spoiled. The caller must hold the mutex and
// an open transaction, without which the row lock would end with the SELECT.
bool PostgresLog::SettleIn(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                           std::string &error) {
    const std::string shown =
        "serial number " + std::to_string(serial) + " of counter \"" + counter + "\"";
    // Answered without a query, in the same words as a number with no row. A value too large for
    // BIGINT would make the server raise an error, and Run would drop the connection for it.
    if (serial > kLargestSerial) {
        error = shown + " was never taken";
        return false;
    }
    // The lock makes a second station settling the same number wait. It then sees the new state
    // and is refused, rather than overwriting the first outcome.
    Result read(Run("SELECT state FROM qv_serials WHERE counter = $1 AND number = $2"
                    " FOR UPDATE",
                    {counter, std::to_string(serial)}));
    if (!read.Ok()) {
        return Fail(error, "the serial numbers cannot be read");
    }
    if (read.Rows() == 0) {
        error = shown + " was never taken";
        return false;
    }
    if (read.Text(0, 0) != SerialStateKey(SerialState::Taken)) {
        error = shown + " is already " + read.Text(0, 0);
        return false;
    }
    const SerialState state =
        outcome == SerialOutcome::Used ? SerialState::Used : SerialState::Spoiled;
    return Exec("UPDATE qv_serials SET state = $3, settled_at = $4"
                " WHERE counter = $1 AND number = $2",
                error, {counter, std::to_string(serial), SerialStateKey(state), UtcNowIso()});
}

// One INSERT commits by itself, so there is no explicit transaction.
bool PostgresLog::Append(const ChipRecord &record, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return StartCall(error) && AppendIn(record, error);
}

// Works alone for Append or inside the caller's transaction for SettleWithRecord. The order of
// `params` must match $1 to $14 in the statement below.
bool PostgresLog::AppendIn(const ChipRecord &record, std::string &error) {
    char seconds[40];
    // Seventeen significant digits are enough for any double to survive the trip through text: 0.1
    // is sent as 0.10000000000000001, which reads back as the same value.
    std::snprintf(seconds, sizeof seconds, "%.17g", record.seconds);
    // The empty string at index 9 holds the place of $10, the serial number, which is filled in or
    // made NULL below.
    std::vector<std::string> params = {record.time,       record.station,
                                       record.job,        record.port,
                                       record.model,      record.firmware,
                                       record.device,     record.dataFile,
                                       record.dataSha256, std::string(),
                                       record.steps,      std::to_string(record.bytes),
                                       seconds,           std::to_string(record.exitCode)};
    // These point into the strings of `params`, so the vector must not grow or be reordered
    // afterwards.
    std::vector<const char *> values;
    for (const std::string &p : params) {
        values.push_back(p.c_str());
    }
    if (record.serial) {
        params[9] = std::to_string(*record.serial);
        // Assigning to the string may have moved its buffer, so the pointer is taken again.
        values[9] = params[9].c_str();
    } else {
        values[9] = nullptr; // NULL: no serial number
    }
    Result result(Run("INSERT INTO qv_chips (time, station, job, port, model, firmware,"
                      " device, data_file, data_sha256, serial, steps, bytes, seconds,"
                      " exit_code) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11,"
                      " $12, $13, $14)",
                      values));
    return result.Ok() || Fail(error, "the record cannot be written");
}

// `isNow` is set before the connection is tried, so it is true even when the call fails.
bool PostgresLog::LogClock(std::string &iso, bool &isNow, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    isNow = true;
    if (!StartCall(error)) {
        return false;
    }
    // Gives the server's time in UTC, for example 2027-02-28T09:05:00Z, so stations with differing
    // clocks get one common answer.
    Result read(Run("SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"));
    if (!read.Ok() || read.Rows() != 1) {
        return Fail(error, "the server's clock cannot be read");
    }
    iso = read.Text(0, 0);
    return true;
}

bool PostgresLog::Records(const std::string &job, const std::string &sinceIso,
                          std::vector<ChipRecord> &out, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    if (!StartCall(error)) {
        return false;
    }
    // An empty job selects all jobs. Times are compared as text, which follows the order of time
    // only because year, month, day and so on stand in that order with fixed widths. Sorting by id
    // gives the order of insertion, even where stations' clocks disagree.
    Result read(Run("SELECT time, station, job, port, model, firmware, device, data_file,"
                    " data_sha256, serial, steps, bytes, seconds, exit_code FROM qv_chips"
                    " WHERE ($1 = '' OR job = $1) AND time >= $2 ORDER BY id",
                    {job, sinceIso}));
    if (!read.Ok()) {
        return Fail(error, "the records cannot be read");
    }
    for (int row = 0; row < read.Rows(); ++row) {
        ChipRecord r;
        r.time = read.Text(row, 0);
        r.station = read.Text(row, 1);
        r.job = read.Text(row, 2);
        r.port = read.Text(row, 3);
        r.model = read.Text(row, 4);
        r.firmware = read.Text(row, 5);
        r.device = read.Text(row, 6);
        r.dataFile = read.Text(row, 7);
        r.dataSha256 = read.Text(row, 8);
        // Without this test, a chip that has no serial number would read as one carrying number 0.
        if (!read.IsNull(row, 9)) {
            r.serial = read.Number(row, 9);
        }
        r.steps = read.Text(row, 10);
        r.bytes = read.Number(row, 11);
        r.seconds = std::strtod(read.Text(row, 12).c_str(), nullptr);
        r.exitCode = std::atoi(read.Text(row, 13).c_str());
        out.push_back(std::move(r));
    }
    return true;
}

bool PostgresLog::Serials(const std::string &counter, std::vector<SerialEntry> &out,
                          std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    if (!StartCall(error)) {
        return false;
    }
    // Sorted by number, so the entries come out ascending whatever order they were settled in.
    Result read(Run("SELECT number, state, taken_at, settled_at FROM qv_serials"
                    " WHERE counter = $1 ORDER BY number",
                    {counter}));
    if (!read.Ok()) {
        return Fail(error, "the serial numbers cannot be read");
    }
    for (int row = 0; row < read.Rows(); ++row) {
        SerialEntry e;
        e.number = read.Number(row, 0);
        SerialStateFromKey(read.Text(row, 1), e.state);
        e.takenAt = read.Text(row, 2);
        e.settledAt = read.Text(row, 3);
        out.push_back(std::move(e));
    }
    return true;
}

} // namespace

// Lists the servers a connection string names as "address:port", without connecting. False means
// that the library is missing or the string does not parse. A string with neither host nor
// hostaddr gives true and an empty list.
bool ConnectionTargets(const std::string &conninfo, std::vector<std::string> &targets) {
    std::string unused;
    if (LoadLibPq(unused) == nullptr) {
        return false;
    }
    char *problem = nullptr;
    PQconninfoOption *options = Pq().conninfoParse(conninfo.c_str(), &problem);
    Pq().freemem(problem);
    if (options == nullptr) {
        return false;
    }
    std::string host, hostaddr, port;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        const std::string key = o->keyword;
        // A null value means that the string does not give the option; it is treated like an empty
        // one.
        const std::string value = o->val ? o->val : "";
        if (key == "host") {
            host = value;
        } else if (key == "hostaddr") {
            hostaddr = value;
        } else if (key == "port") {
            port = value;
        }
    }
    Pq().conninfoFree(options);
    // Keeps empty items so that positions in the three lists stay matched: "a,,b" gives "a", ""
    // and "b". An empty list gives no items at all, not one empty item.
    auto split = [](const std::string &list) {
        std::vector<std::string> items;
        if (list.empty()) {
            return items;
        }
        std::size_t from = 0;
        for (std::size_t comma; (comma = list.find(',', from)) != std::string::npos;
             from = comma + 1) {
            items.push_back(list.substr(from, comma - from));
        }
        items.push_back(list.substr(from));
        return items;
    };
    const std::vector<std::string> hosts = split(host), addrs = split(hostaddr),
                                   ports = split(port);
    targets.clear();
    // The address connected to is the hostaddr where one is given; the host then only names it.
    for (std::size_t i = 0; i < std::max(hosts.size(), addrs.size()); ++i) {
        const std::string &a = i < addrs.size() ? addrs[i] : std::string();
        const std::string &h = i < hosts.size() ? hosts[i] : std::string();
        // A single port applies to every host: "a,b" with port 5433 gives "a:5433" and "b:5433".
        // Otherwise ports pair up by position, and a host without one ends in a bare colon.
        const std::string p = ports.size() == 1 ? ports[0] : i < ports.size() ? ports[i] : "";
        targets.push_back((a.empty() ? h : a) + ":" + p);
    }
    return true;
}

// Builds the connection settings once, then opens the log as `opening` allows. Returns null with
// `error` set when the library, the string, the connection or the schema check fails.
std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &conninfo, std::string &error,
                                               LogOpening opening, const LogAccess &access) {
    if (LoadLibPq(error) == nullptr) {
        error = ShownLogLocation(conninfo) + ": " + error;
        return nullptr;
    }
    const std::string password = PasswordOf(conninfo);
    // A database or user named like the password would show it too.
    const std::string shown = Scrubbed(ShownLogLocation(conninfo), password);
    char *problem = nullptr;
    PQconninfoOption *options = Pq().conninfoParse(conninfo.c_str(), &problem);
    if (options == nullptr) {
        error = shown + ": not a connection string: " +
                Scrubbed(problem ? problem : "out of memory", password);
        Pq().freemem(problem);
        return nullptr;
    }
    // A server that does not answer, or stops answering mid-call, is given up after a bound of
    // our own (every wait polls with the call's deadline); libpq's own bounds cover each host of
    // a list and a network that is gone. The connection string's own settings win.
    const std::string seconds = std::to_string(std::max(1, access.callMilliseconds / 1000));
    std::vector<std::string> keywords = {"connect_timeout", "keepalives_idle",
                                         "keepalives_interval", "keepalives_count",
                                         "tcp_user_timeout"};
    // Stands in the same order as `keywords`; tcp_user_timeout is in milliseconds, unlike the
    // others.
    std::vector<std::string> values = {seconds, "10", "5", "3",
                                       std::to_string(access.callMilliseconds)};
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        const std::string key = o->keyword;
        // Where no password is allowed, the string's own password is left out too, along with the
        // two options that could bring one in from a file.
        if (o->val == nullptr || (!access.passwordAllowed &&
                                  (key == "password" || key == "service" || key == "passfile"))) {
            continue;
        }
        // An option that is already among the defaults has its value replaced, so no keyword is
        // listed twice: connect_timeout=3 in the string overrides the computed seconds.
        const auto given = std::find(keywords.begin(), keywords.end(), key);
        if (given != keywords.end()) {
            values[static_cast<std::size_t>(given - keywords.begin())] = o->val;
        } else {
            keywords.push_back(key);
            values.push_back(o->val);
        }
    }
    Pq().conninfoFree(options);
    if (!access.passwordAllowed) {
        // libpq would take a password from the environment, a password file or a service file
        // for any server; this one was not chosen by the station, so it gets none of them.
        unsetenv("PGPASSWORD");
        // Removing these variables affects the whole process, so connections opened later do not
        // see them either.
        unsetenv("PGSERVICE");
        unsetenv("PGSERVICEFILE");
        // Naming a path that does not exist keeps libpq from falling back to the user's default
        // password file.
        keywords.push_back("passfile");
        values.push_back(
            "/nonexistent/qvprog: no password for a server the station does not trust");
    }
    auto log = std::make_unique<PostgresLog>(std::move(keywords), std::move(values), shown,
                                             password, access.callMilliseconds);
    // The log is destroyed on this return, which closes any connection Open left behind.
    if (!log->Open(opening, error)) {
        return nullptr;
    }
    return log;
}
