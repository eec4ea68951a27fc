// Opening a production log by its location, and what both backends share.
#include "logbook/production_log.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "logbook/log_backend.h"

namespace {

bool StartsWith(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

bool IsServerLog(const std::string &where) {
    return StartsWith(where, "postgresql://") || StartsWith(where, "postgres://");
}

std::string ShownLogLocation(const std::string &where) {
    if (!IsServerLog(where)) {
        return where;
    }
    std::string shown = where;
    // user:password@host in the authority: everything after the first ':' of the user part.
    const std::size_t start = shown.find("://") + 3;
    std::size_t end = shown.find_first_of("/?#", start);
    if (end == std::string::npos) {
        end = shown.size();
    }
    const std::size_t at = shown.rfind('@', end - 1);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = shown.find(':', start);
        if (colon != std::string::npos && colon < at) {
            shown.replace(colon + 1, at - colon - 1, "****");
        }
    }
    // password=... among the parameters after '?'.
    const std::size_t query = shown.find('?');
    if (query != std::string::npos) {
        std::size_t pos = query + 1;
        while (pos < shown.size()) {
            std::size_t amp = shown.find('&', pos);
            if (amp == std::string::npos) {
                amp = shown.size();
            }
            if (shown.compare(pos, 9, "password=") == 0) {
                shown.replace(pos + 9, amp - pos - 9, "****");
                amp = pos + 9 + 4;
            }
            pos = amp + 1;
        }
    }
    return shown;
}

std::string UtcNowIso() {
    // The calendar from the standard library rather than gmtime_r, which Windows lacks.
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

const char *SerialStateName(SerialState state) {
    return SerialStateKey(state);
}

const char *SerialStateKey(SerialState state) {
    switch (state) {
    case SerialState::Used:
        return "used";
    case SerialState::Spoiled:
        return "spoiled";
    case SerialState::Taken:
        break;
    }
    return "taken";
}

bool SerialStateFromKey(const std::string &key, SerialState &state) {
    for (SerialState s : {SerialState::Taken, SerialState::Used, SerialState::Spoiled}) {
        if (key == SerialStateKey(s)) {
            state = s;
            return true;
        }
    }
    return false;
}

std::string CounterRuleProblem(const std::string &counter, std::uint64_t first,
                               std::uint64_t step) {
    if (counter.empty()) {
        return "a serial counter needs a name";
    }
    if (step == 0) {
        return "serial counter \"" + counter + "\": the step must be at least 1";
    }
    if (first > kLargestSerial) {
        return "serial counter \"" + counter + "\": the first number is larger than " +
               std::to_string(kLargestSerial);
    }
    return "";
}

std::string CounterRuleMismatch(const std::string &counter, std::uint64_t storedFirst,
                                std::uint64_t storedStep, std::uint64_t first, std::uint64_t step) {
    if (storedFirst == first && storedStep == step) {
        return "";
    }
    return "serial counter \"" + counter + "\" counts from " + std::to_string(storedFirst) +
           " in steps of " + std::to_string(storedStep) + "; it cannot count from " +
           std::to_string(first) + " in steps of " + std::to_string(step) +
           " (use a new counter for a new rule)";
}

bool NthSerial(std::uint64_t first, std::uint64_t step, std::uint64_t taken,
               std::uint64_t &serial) {
    if (first > kLargestSerial || (taken != 0 && step > (kLargestSerial - first) / taken)) {
        return false;
    }
    serial = first + step * taken;
    return true;
}

std::string SchemaVersionProblem(const std::string &shown, const std::string &version) {
    char *end = nullptr;
    const long number = std::strtol(version.c_str(), &end, 10);
    if (version.empty() || *end != '\0') {
        return shown + " is not a production log (its version is \"" + version + "\")";
    }
    if (number > kLogSchemaVersion) {
        return shown + " was made by a newer qvprog (log version " + version +
               "; this one reads version " + std::to_string(kLogSchemaVersion) + ")";
    }
    return "";
}

std::unique_ptr<ProductionLog> OpenProductionLog(const std::string &where, std::string &error,
                                                 LogOpening opening) {
    error.clear();
    if (where.empty()) {
        error = "no production log given";
        return nullptr;
    }
    if (IsServerLog(where)) {
        return OpenPostgresLog(where, error, opening);
    }
    return OpenSqliteLog(where, error, opening);
}
