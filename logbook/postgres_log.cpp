// The production log on a PostgreSQL server shared by several stations: every call one
// transaction, the counter's row locked while its next number is taken, every value passed
// apart from the SQL text.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "logbook/libpq_library.h"
#include "logbook/log_backend.h"

namespace {

// Only called once OpenPostgresLog has loaded the library.
const LibPq &Pq() {
    std::string unused;
    return *LoadLibPq(unused);
}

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
    std::string password;
    char *problem = nullptr;
    PQconninfoOption *options = Pq().conninfoParse(conninfo.c_str(), &problem);
    Pq().freemem(problem);
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        if (std::string(o->keyword) == "password" && o->val) {
            password = o->val;
        }
    }
    Pq().conninfoFree(options);
    return password;
}

std::string Scrubbed(std::string text, const std::string &password) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    if (!password.empty()) {
        for (std::size_t at; (at = text.find(password)) != std::string::npos;) {
            text.replace(at, password.size(), "****");
        }
    }
    return text;
}

// One result, cleared on every way out.
class Result {
public:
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
        return std::string(Pq().getvalue(result_, row, column),
                           static_cast<std::size_t>(Pq().getlength(result_, row, column)));
    }
    bool IsNull(int row, int column) const { return Pq().getisnull(result_, row, column) != 0; }
    std::uint64_t Number(int row, int column) const {
        return std::strtoull(Pq().getvalue(result_, row, column), nullptr, 10);
    }

private:
    PGresult *result_;
};

class PostgresLog final : public ProductionLog {
public:
    PostgresLog(PGconn *conn, std::string shown, std::string password)
        : conn_(conn), shown_(std::move(shown)), password_(std::move(password)) {}
    ~PostgresLog() override { Pq().finish(conn_); }

    bool Prepare(LogOpening opening, std::string &error);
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
    // Runs `sql` with its parameters as text, never spliced into it.
    PGresult *Run(const char *sql, const std::vector<std::string> &params = {});
    bool Fail(std::string &error, const std::string &what);
    bool Exec(const char *sql, std::string &error, const std::vector<std::string> &params = {});
    template <typename Body> bool Transaction(std::string &error, Body body);
    // A connection the server dropped is made again once before a call gives up.
    bool Connected(std::string &error);

    std::mutex mutex_;
    PGconn *conn_;
    std::string shown_;
    std::string password_;
};

PGresult *PostgresLog::Run(const char *sql, const std::vector<std::string> &params) {
    std::vector<const char *> values;
    for (const std::string &p : params) {
        values.push_back(p.c_str());
    }
    return Pq().execParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0);
}

bool PostgresLog::Fail(std::string &error, const std::string &what) {
    if (error.empty()) {
        error = shown_ + ": " + what + ": " + Scrubbed(Pq().errorMessage(conn_), password_);
    }
    return false;
}

bool PostgresLog::Exec(const char *sql, std::string &error,
                       const std::vector<std::string> &params) {
    Result result(Run(sql, params));
    return result.Ok() || Fail(error, "the production log cannot be written");
}

bool PostgresLog::Connected(std::string &error) {
    if (Pq().status(conn_) == CONNECTION_OK) {
        return true;
    }
    Pq().reset(conn_);
    return Pq().status(conn_) == CONNECTION_OK || Fail(error, "the connection was lost");
}

template <typename Body> bool PostgresLog::Transaction(std::string &error, Body body) {
    error.clear();
    if (!Connected(error) || !Exec("BEGIN", error)) {
        return false;
    }
    if (!body() || !Exec("COMMIT", error)) {
        Result(Pq().exec(conn_, "ROLLBACK"));
        return false;
    }
    return true;
}

bool PostgresLog::Prepare(LogOpening opening, std::string &error) {
    // Bounds on every wait for another station's lock or a stuck statement.
    const std::string bounds =
        "SET lock_timeout = " + std::to_string(kLogBusyMilliseconds) +
        "; SET statement_timeout = " + std::to_string(2 * kLogBusyMilliseconds);
    Result set(Pq().exec(conn_, bounds.c_str()));
    if (!set.Ok()) {
        return Fail(error, "the production log cannot be opened");
    }
    return Transaction(error, [&] {
        if (!Exec(kSchemaLock, error) ||
            !Exec("CREATE TABLE IF NOT EXISTS qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                  error)) {
            return false;
        }
        Result read(Run("SELECT value FROM qv_meta WHERE key = 'schema_version'"));
        if (!read.Ok()) {
            return Fail(error, "the production log cannot be read");
        }
        if (read.Rows() > 0) {
            error = SchemaVersionProblem(shown_, read.Text(0, 0));
            return error.empty();
        }
        if (opening == LogOpening::Existing) {
            error = NoProductionLogText(shown_);
            return false;
        }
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
        return Exec(
            "INSERT INTO qv_meta (key, value) VALUES ('schema_version', $1), ($2, $3),"
            " ($4, $5)",
            error,
            {std::to_string(kLogSchemaVersion), kLogIdKey, NewLogId(), kLogMadeAtKey, UtcNowIso()});
    });
}

bool PostgresLog::ReadIdentity(LogIdentity &out, std::string &error) {
    out = LogIdentity();
    Result read(
        Run("SELECT key, value FROM qv_meta WHERE key IN ($1, $2)", {kLogIdKey, kLogMadeAtKey}));
    if (!read.Ok()) {
        return Fail(error, "the production log cannot be read");
    }
    for (int row = 0; row < read.Rows(); ++row) {
        (read.Text(row, 0) == kLogIdKey ? out.id : out.madeAt) = read.Text(row, 1);
    }
    return true;
}

bool PostgresLog::OtherTables(std::vector<std::string> &names, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error.clear();
    names.clear();
    if (!Connected(error)) {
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
    error.clear();
    const bool ok =
        Connected(error) && Exec("BEGIN", error) &&
        Exec("UPDATE qv_meta SET value = value WHERE key = 'schema_version'", error) &&
        Exec("INSERT INTO qv_chips (time, station, job, port, model, firmware, device, data_file,"
             " data_sha256, steps, bytes, seconds, exit_code) VALUES ('', '', '', '', '', '', '',"
             " '', '', '', 0, 0, 0)",
             error);
    Result(Pq().exec(conn_, "ROLLBACK"));
    return ok;
}

bool PostgresLog::Identity(LogIdentity &out, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error.clear();
    return Connected(error) && ReadIdentity(out, error);
}

bool PostgresLog::Adopt(LogIdentity &out, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A server's log has no file to be copied; only one made by an older qvprog gains an id.
    return Transaction(error, [&] {
        return Exec("INSERT INTO qv_meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO NOTHING",
                    error, {kLogIdKey, NewLogId()}) &&
               ReadIdentity(out, error);
    });
}

bool PostgresLog::TakeSerial(const std::string &counter, std::uint64_t first, std::uint64_t step,
                             std::uint64_t &serial, std::string &error) {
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
        Result read(Run("SELECT first, step, taken FROM qv_counters WHERE name = $1 FOR UPDATE",
                        {counter}));
        if (!read.Ok() || read.Rows() != 1) {
            return Fail(error, "the serial counter cannot be read");
        }
        error = CounterRuleMismatch(counter, read.Number(0, 0), read.Number(0, 1), first, step);
        if (!error.empty()) {
            return false;
        }
        if (!NthSerial(first, step, read.Number(0, 2), number)) {
            error = "serial counter \"" + counter + "\" has no numbers left";
            return false;
        }
        return Exec("UPDATE qv_counters SET taken = taken + 1 WHERE name = $1", error, {counter}) &&
               Exec("INSERT INTO qv_serials (counter, number, state, taken_at)"
                    " VALUES ($1, $2, 'taken', $3)",
                    error, {counter, std::to_string(number), UtcNowIso()});
    });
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

bool PostgresLog::SettleWithRecord(const std::string &counter, std::uint64_t serial,
                                   SerialOutcome outcome, const ChipRecord &record,
                                   std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Transaction(error, [&] {
        return SettleIn(counter, serial, outcome, error) && AppendIn(record, error);
    });
}

bool PostgresLog::SettleIn(const std::string &counter, std::uint64_t serial, SerialOutcome outcome,
                           std::string &error) {
    const std::string shown =
        "serial number " + std::to_string(serial) + " of counter \"" + counter + "\"";
    if (serial > kLargestSerial) {
        error = shown + " was never taken";
        return false;
    }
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

bool PostgresLog::Append(const ChipRecord &record, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error.clear();
    return Connected(error) && AppendIn(record, error);
}

bool PostgresLog::AppendIn(const ChipRecord &record, std::string &error) {
    char seconds[40];
    std::snprintf(seconds, sizeof seconds, "%.17g", record.seconds);
    std::vector<std::string> params = {record.time,       record.station,
                                       record.job,        record.port,
                                       record.model,      record.firmware,
                                       record.device,     record.dataFile,
                                       record.dataSha256, std::string(),
                                       record.steps,      std::to_string(record.bytes),
                                       seconds,           std::to_string(record.exitCode)};
    std::vector<const char *> values;
    for (const std::string &p : params) {
        values.push_back(p.c_str());
    }
    if (record.serial) {
        params[9] = std::to_string(*record.serial);
        values[9] = params[9].c_str();
    } else {
        values[9] = nullptr; // NULL: no serial number
    }
    Result result(Pq().execParams(
        conn_,
        "INSERT INTO qv_chips (time, station, job, port, model, firmware,"
        " device, data_file, data_sha256, serial, steps, bytes, seconds,"
        " exit_code) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11,"
        " $12, $13, $14)",
        static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    return result.Ok() || Fail(error, "the record cannot be written");
}

bool PostgresLog::Records(const std::string &job, const std::string &sinceIso,
                          std::vector<ChipRecord> &out, std::string &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error.clear();
    out.clear();
    if (!Connected(error)) {
        return false;
    }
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
    error.clear();
    out.clear();
    if (!Connected(error)) {
        return false;
    }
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

void IgnoreNotice(void *, const char *) {}

} // namespace

std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &conninfo, std::string &error,
                                               LogOpening opening) {
    if (LoadLibPq(error) == nullptr) {
        error = ShownLogLocation(conninfo) + ": " + error;
        return nullptr;
    }
    const std::string password = PasswordOf(conninfo);
    // A database or user named like the password would show it too.
    const std::string shown = Scrubbed(ShownLogLocation(conninfo), password);
    // A server that does not answer, or stops answering mid-call, is given up after a bound;
    // the connection string's own settings, given later, win.
    const char *keywords[] = {"connect_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "dbname",
                              nullptr};
    const char *values[] = {"10", "30", "10", "3", "60000", conninfo.c_str(), nullptr};
    PGconn *conn = Pq().connectdbParams(keywords, values, 1);
    if (!conn) {
        error = shown + ": cannot connect: out of memory";
        return nullptr;
    }
    if (Pq().status(conn) != CONNECTION_OK) {
        error = shown + ": cannot connect: " + Scrubbed(Pq().errorMessage(conn), password);
        Pq().finish(conn);
        return nullptr;
    }
    // "relation already exists, skipping" and the like are not for the user.
    Pq().setNoticeProcessor(conn, IgnoreNotice, nullptr);
    auto log = std::make_unique<PostgresLog>(conn, shown, password);
    if (!log->Prepare(opening, error)) {
        return nullptr;
    }
    return log;
}
