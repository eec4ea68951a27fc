// The production log: what went into which chip, and the serial-number counters, kept in one
// database (an SQLite file, or a PostgreSQL server shared by several stations).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One chip's pass through a job run, as one row of the log.
struct ChipRecord {
    std::string time;                    // UTC, ISO 8601: "2026-12-15T21:30:49Z"
    std::string station;                 // the PC that ran it
    std::string job;                     // the job's name
    std::string port;                    // the programmer's port
    std::string model;                   // "Quorvel-33"
    std::string firmware;                // the programmer's firmware version
    std::string device;                  // the chip's catalogue name
    std::string dataFile;                // the data file as the job names it
    std::string dataSha256;              // of the data file, lower-case hex
    std::optional<std::uint64_t> serial; // the chip's serial number, when the job gives one
    std::string steps; // each step and how it ended: "erase=ok blank=ok write=ok verify=failed"
    std::uint64_t bytes = 0;
    double seconds = 0;
    int exitCode = 0; // qvprog's exit code for this chip; 0 is a good chip
};

// How a taken number ended: in a good chip, or lost with a failed one. Either way it is never
// handed out again, and neither is a number that was taken and never settled.
enum class SerialOutcome { Used, Spoiled };
enum class SerialState { Taken, Used, Spoiled };

struct SerialEntry {
    std::uint64_t number = 0;
    SerialState state = SerialState::Taken;
    std::string takenAt;   // UTC, ISO 8601
    std::string settledAt; // "" while Taken
};

// "taken", "used", "spoiled".
const char *SerialStateName(SerialState state);

// Who a log is. Its id is made once, when the log is made, and a job records it; an SQLite log
// also keeps its home, the file it was made in or last adopted in (path, device and inode), so
// that a copy of the file, which would hand out the same numbers again, or a move of it is told
// apart from the log in its place.
struct LogIdentity {
    std::string id;       // 32 lower-case hexadecimal digits; "" for a log made before logs had one
    std::string madeAt;   // UTC, ISO 8601; "" for such a log
    std::string madeIn;   // the absolute path it was made at, kept when it is adopted elsewhere
    std::string home;     // the absolute path of its home; "" on a server
    std::string homeFile; // "DEVICE:INODE" of its home
    std::string place;    // where it is open now; "" on a server
    std::string placeFile; // "DEVICE:INODE" of the file open now
};

// Whether opening a log may make one. Reading a log, or running a job that records its log,
// never does: a log that is not there is said to be missing, not started again.
// A log is made only in a database of its own unless told (MakeAmongOtherTables): our tables
// are not put into someone else's database by a mistyped path.
enum class LogOpening { MakeIfMissing, MakeAmongOtherTables, Existing };

// One database. Every call is one transaction; a failed call changes nothing and says why in
// `error`. Safe to call from several threads at once (the ports of a gang), and several processes
// (stations) may share one database: they queue for it, with a bound on the wait.
class ProductionLog {
public:
    virtual ~ProductionLog() = default;

    // The next number of `counter`: `first`, then first+step, first+2*step, ... It is recorded
    // as taken before it is returned. A counter's first and step are fixed when it is first
    // used; asking for the same counter with a different rule is an error, not a restart.
    virtual bool TakeSerial(const std::string &counter, std::uint64_t first, std::uint64_t step,
                            std::uint64_t &serial, std::string &error) = 0;
    // Marks a taken number used or spoiled. Settling a number that was never taken, or settling
    // one twice, is an error.
    virtual bool SettleSerial(const std::string &counter, std::uint64_t serial,
                              SerialOutcome outcome, std::string &error) = 0;

    virtual bool Append(const ChipRecord &record, std::string &error) = 0;
    // Settles `serial` and appends the record of the chip that carries it in one transaction:
    // a number is never settled without its record, nor a record left of a number still taken.
    // A failed call, or a process killed in it, leaves the number taken and no record.
    virtual bool SettleWithRecord(const std::string &counter, std::uint64_t serial,
                                  SerialOutcome outcome, const ChipRecord &record,
                                  std::string &error) = 0;
    // The records of `job` ("" for every job) at or after `sinceIso` ("" for all; a date
    // "2026-12-15" or a full time), oldest first.
    virtual bool Records(const std::string &job, const std::string &sinceIso,
                         std::vector<ChipRecord> &out, std::string &error) = 0;
    // Every number `counter` has handed out, in the order taken.
    virtual bool Serials(const std::string &counter, std::vector<SerialEntry> &out,
                         std::string &error) = 0;
    // The log's own time, to compare a station's clock with: a server's clock now (`isNow`), or
    // for a file the latest time any record holds ("" when none does; `isNow` false).
    virtual bool LogClock(std::string &iso, bool &isNow, std::string &error) = 0;
    // Where the log is, as it may be shown (no password); a journal keeps its chips by it.
    virtual std::string Shown() const = 0;

    // Whether a chip's record could be written now: a write tried and rolled back, so that a
    // read-only file, folder, database or role is found before any chip is touched.
    virtual bool CheckWritable(std::string &error) = 0;

    // The tables of the database that are not the log's.
    virtual bool OtherTables(std::vector<std::string> &names, std::string &error) = 0;

    virtual bool Identity(LogIdentity &out, std::string &error) = 0;
    // Makes the place the log is open at its home, and gives a log made before logs had ids one:
    // the explicit act of taking up a log that was moved, copied or made by an older qvprog.
    virtual bool Adopt(LogIdentity &out, std::string &error) = 0;
};

// How far a station's clock may stand from the log's before it is warned: record times that
// disagree by more put chips out of order and make --since miss some.
inline constexpr long ClockSkewLimitSeconds = 300;
// The warning for a station whose clock `stationIso` stands more than ClockSkewLimitSeconds from
// the log's `logIso` (as LogClock gives it; a file's latest record counts only when it lies
// ahead of the station); "" when none is due or a time cannot be read.
std::string ClockSkewWarning(const std::string &logIso, bool isNow, const std::string &stationIso);

// How long one call to a log may take, all of it: connecting, queueing for another station's
// lock, every statement. A server that stops answering is given up after it, and so is a file
// another process keeps locked.
constexpr int kLogCallMilliseconds = 30000;

// What the station allows a log it opens.
struct LogAccess {
    int callMilliseconds = kLogCallMilliseconds;
    // false: a server is asked without any password, neither the location's own nor one from
    // PGPASSWORD, a password file or a service file, since the station did not choose it.
    bool passwordAllowed = true;
};

// Opens the log at `where`: a PostgreSQL connection string ("postgresql://...",
// "postgres://..." or "host=... dbname=..."), or else the path of an SQLite file, created if
// new and `opening` allows it. The schema is made on first use. nullptr with `error` set when it
// cannot be opened; no message shows a password.
std::unique_ptr<ProductionLog> OpenProductionLog(const std::string &where, std::string &error,
                                                 LogOpening opening = LogOpening::MakeIfMissing,
                                                 const LogAccess &access = {});

// Why the log `found` at `shown` is not the log `expectedId` a job records ("" when it is). A
// job with no id, a log of an older qvprog, another log, a copy and a move each say so and what
// would take them up.
std::string LogIdentityProblem(const std::string &expectedId, const LogIdentity &found,
                               const std::string &shown);
// A new log's id: 128 random bits.
std::string NewLogId();
// Whether `text` is an id as NewLogId makes them.
bool IsLogId(const std::string &text);

// Whether this qvprog can open a production log at all (the Windows one cannot yet).
bool ProductionLogsAvailable();
// Whether `where` names a PostgreSQL server rather than an SQLite file.
bool IsServerLog(const std::string &where);
// `where` as it may be shown: a connection string's password replaced by "****", in the URL's
// user part and parameters and in key=value form.
std::string ShownLogLocation(const std::string &where);
// `text` (a message) with every password of `where` replaced by "****".
std::string WithoutLogPassword(const std::string &text, const std::string &where);
// Whether every server that `where` connects to is one of `trusted` ("host" for any port,
// "host:port", or a socket folder "/run/postgresql"). A location that names no server connects
// to the station's own default and counts as trusted; an SQLite file is never a server.
bool LogServerTrusted(const std::string &where, const std::vector<std::string> &trusted);
// The current time as ChipRecord::time wants it.
std::string UtcNowIso();
