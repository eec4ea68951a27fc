// What the two production-log backends share: the schema's version, the counters' arithmetic and
// the texts of their refusals, so that SQLite and PostgreSQL answer alike.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "logbook/production_log.h"

// Raised when the tables change shape; a log made by a newer version is refused, not altered.
constexpr int kLogSchemaVersion = 1;

// Checks a counter's rule and name before anything is stored; "" when fine.
std::string CounterRuleProblem(const std::string &counter, std::uint64_t first, std::uint64_t step);
// "" when the stored rule matches the one asked for, else why not.
std::string CounterRuleMismatch(const std::string &counter, std::uint64_t storedFirst,
                                std::uint64_t storedStep, std::uint64_t first, std::uint64_t step);
// The `taken`-th number (0-based) of the counter, false when it would pass the largest number a
// log can hold (2^63 - 1).
bool NthSerial(std::uint64_t first, std::uint64_t step, std::uint64_t taken, std::uint64_t &serial);
// A log keeps numbers as signed 64-bit integers.
constexpr std::uint64_t kLargestSerial = 0x7FFFFFFFFFFFFFFFull;

const char *SerialStateKey(SerialState state);
bool SerialStateFromKey(const std::string &key, SerialState &state);
std::string SchemaVersionProblem(const std::string &shown, const std::string &version);

// The keys of the log's identity in its qv_meta table.
constexpr const char *kLogIdKey = "log_id";
constexpr const char *kLogMadeAtKey = "made_at";
constexpr const char *kLogMadeInKey = "made_in";
constexpr const char *kLogHomeKey = "home";
constexpr const char *kLogHomeFileKey = "home_file";

std::string NoProductionLogText(const std::string &shown);
// Why a log is not made among `others` ("" when there are none).
std::string OtherTablesProblem(const std::string &shown, const std::vector<std::string> &others);

std::unique_ptr<ProductionLog> OpenSqliteLog(const std::string &path, std::string &error,
                                             LogOpening opening, const LogAccess &access);
std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &conninfo, std::string &error,
                                               LogOpening opening, const LogAccess &access);
// The hosts (or hostaddrs, where given) and ports a connection string connects to, one
// "host:port" each ("host:" for the default port); false when it cannot be parsed. Nothing is
// taken from the environment.
bool ConnectionTargets(const std::string &conninfo, std::vector<std::string> &targets);
