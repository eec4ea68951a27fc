// Opening a production log by its location, and what both backends share.
#include "logbook/production_log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "logbook/log_backend.h"
#include "platform/connection_string.h"

namespace {

// Sorts a log location into server or file, hands it to the matching backend, and holds the rules
// both backends share: serial arithmetic, counter and version checks, state words, timestamps and
// clock comparison. OpenProductionLog is the way in and branches on IsServerLog, which also gates
// the password masking and the check against a list of servers. PasswordSpans finds the passwords
// in a location, and both masking functions work from its spans. The functions that check a rule
// return the message to show, or "" when nothing is wrong. Nothing is kept between calls, so no
// locking is needed.
bool StartsWith(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// Whatever has neither URL prefix nor key=value form is taken as a file path. PasswordSpans relies
// on this: past its key=value branch it looks for "://" without testing that it was found.
bool IsServerLog(const std::string &where) {
    return StartsWith(where, "postgresql://") || StartsWith(where, "postgres://") ||
           IsKeyValueConnectionString(where);
}

namespace {

// Turns "p%40ss" into "p@ss". A '%' without two hex digits after it is copied as it stands, and
// testing the digits first keeps std::stoi from throwing on text such as "%zz". Decoded digits are
// skipped, so "%2541" gives "%41" and is not decoded twice.
std::string PercentDecoded(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Where each password of a connection string lies in it: [begin, end) of the text as written.
struct Span {
    std::size_t begin, end;
};

// The spans come out in ascending order and do not overlap, which ShownLogLocation needs to
// replace them from the back. An SQLite path has none.
std::vector<Span> PasswordSpans(const std::string &where) {
    std::vector<Span> spans;
    if (!IsServerLog(where)) {
        return spans;
    }
    if (IsKeyValueConnectionString(where)) {
        // key = value pairs; a value is a word, or quoted in '...' with \' and \\ inside.
        std::size_t at = 0;
        const std::size_t n = where.size();
        while (at < n) {
            while (at < n && std::isspace(static_cast<unsigned char>(where[at]))) {
                ++at;
            }
            const std::size_t keyStart = at;
            while (at < n && where[at] != '=' &&
                   !std::isspace(static_cast<unsigned char>(where[at]))) {
                ++at;
            }
            const std::string key = where.substr(keyStart, at - keyStart);
            while (at < n && std::isspace(static_cast<unsigned char>(where[at]))) {
                ++at;
            }
            if (at >= n || where[at] != '=') {
                break;
            }
            ++at;
            while (at < n && std::isspace(static_cast<unsigned char>(where[at]))) {
                ++at;
            }
            const std::size_t valueStart = at;
            if (at < n && where[at] == '\'') {
                // A backslash and the character after it are stepped over together, so that \'
                // does not end the value.
                for (++at; at < n && where[at] != '\''; ++at) {
                    if (where[at] == '\\') {
                        ++at;
                    }
                }
                // Steps past the closing quote. When the quote is never closed, at is already at n
                // or one beyond it, so it is held to n.
                at = std::min(n, at + 1);
            } else {
                while (at < n && !std::isspace(static_cast<unsigned char>(where[at]))) {
                    ++at;
                }
            }
            if (key == "password") {
                // A quoted value keeps its quotes in the span, so password='a b' is shown as
                // password=****.
                spans.push_back({valueStart, at});
            }
        }
        return spans;
    }
    // user:password@host in the authority: everything after the first ':' of the user part.
    const std::size_t start = where.find("://") + 3;
    std::size_t end = where.find_first_of("/?#", start);
    if (end == std::string::npos) {
        end = where.size();
    }
    const std::size_t at = end > start ? where.rfind('@', end - 1) : std::string::npos;
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = where.find(':', start);
        if (colon != std::string::npos && colon < at) {
            spans.push_back({colon + 1, at});
        }
    }
    // password=... among the parameters after '?'.
    const std::size_t query = where.find('?');
    if (query != std::string::npos) {
        std::size_t pos = query + 1;
        while (pos < where.size()) {
            std::size_t amp = where.find('&', pos);
            if (amp == std::string::npos) {
                amp = where.size();
            }
            if (where.compare(pos, 9, "password=") == 0) {
                spans.push_back({pos + 9, amp});
            }
            pos = amp + 1;
        }
    }
    return spans;
}

} // namespace

// "host=db password=abc user=qv" becomes "host=db password=**** user=qv". A result equal to
// `where` tells WithoutLogPassword to skip its search for the whole location.
std::string ShownLogLocation(const std::string &where) {
    std::string shown = where;
    const std::vector<Span> spans = PasswordSpans(where);
    // From the last, so that the earlier spans stay where they were.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        shown.replace(span->begin, span->end - span->begin, "****");
    }
    return shown;
}

namespace {
// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ"; false for another form.
bool IsoSeconds(const std::string &iso, long long &total) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char t = 0, z = 0;
    // The exact length catches text after the 'Z', which sscanf would leave unread without
    // complaint.
    if (iso.size() != 20 ||
        std::sscanf(iso.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &y, &mo, &d, &t, &h, &mi, &s, &z) !=
            8 ||
        t != 'T' || z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31) {
        return false;
    }
    // sys_days counts days from 1970-01-01, so "1970-01-02T00:01:00Z" gives 1 * 86400 + 60 =
    // 86460.
    const std::chrono::sys_days date{std::chrono::year{y} /
                                     std::chrono::month{static_cast<unsigned>(mo)} /
                                     std::chrono::day{static_cast<unsigned>(d)}};
    total = date.time_since_epoch().count() * 86400LL + h * 3600LL + mi * 60LL + s;
    return true;
}
} // namespace

std::string ClockSkewWarning(const std::string &logIso, bool isNow, const std::string &stationIso) {
    long long log = 0, station = 0;
    if (!IsoSeconds(logIso, log) || !IsoSeconds(stationIso, station)) {
        return "";
    }
    const long long ahead = log - station; // how far the log is ahead of the station
    // With the limit at 300, a log 400 seconds ahead is warned of in both cases, but one 400
    // seconds behind only when isNow: an old latest record may just mean that no chip was logged
    // since.
    if (ahead <= ClockSkewLimitSeconds && (!isNow || -ahead <= ClockSkewLimitSeconds)) {
        return "";
    }
    // Both times passed IsoSeconds and are 20 characters long, so either message fits.
    char text[300];
    // Whole minutes, rounded down: 419 seconds are shown as 6.
    const long long minutes = (ahead < 0 ? -ahead : ahead) / 60;
    if (isNow) {
        std::snprintf(text, sizeof text,
                      "this station's clock (%s) is %lld minutes %s the log server's (%s); its "
                      "chips' times will be out of order with the other stations'",
                      stationIso.c_str(), minutes, ahead > 0 ? "behind" : "ahead of",
                      logIso.c_str());
    } else {
        std::snprintf(text, sizeof text,
                      "the log's latest record (%s) is %lld minutes ahead of this station's "
                      "clock (%s): this clock, or the one that wrote that record, is wrong",
                      logIso.c_str(), minutes, stationIso.c_str());
    }
    return text;
}
std::string WithoutLogPassword(const std::string &text, const std::string &where) {
    std::string out = text;
    const std::string shown = ShownLogLocation(where);
    // The whole location goes first, because masking the bare passwords would change it and this
    // search would then miss it. This pass also covers a password too short for the loop below,
    // wherever the message quotes the full location.
    for (std::size_t at = 0; shown != where && (at = out.find(where, at)) != std::string::npos;
         at += shown.size()) {
        out.replace(at, where.size(), shown);
    }
    for (const Span &span : PasswordSpans(where)) {
        std::string raw = where.substr(span.begin, span.end - span.begin);
        // A message may hold the password as written or decoded, so both forms are searched for; a
        // quoted value is also tried without its quotes.
        std::vector<std::string> forms = {raw, PercentDecoded(raw)};
        if (raw.size() >= 2 && raw.front() == '\'') {
            forms.push_back(raw.substr(1, raw.size() - 2));
        }
        for (const std::string &secret : forms) {
            // A password of one or two characters would mask half of every message.
            // Nor can one of stars be told from the mask itself.
            if (secret.size() < 3 || secret.find_first_not_of('*') == std::string::npos) {
                continue;
            }
            for (std::size_t at = 0; (at = out.find(secret, at)) != std::string::npos; at += 4) {
                out.replace(at, secret.size(), "****");
            }
        }
    }
    return out;
}

// A location may name several servers and the connection may end at any of them, so one unlisted
// host makes the whole answer false. So does a file path, or a string ConnectionTargets cannot
// take apart.
bool LogServerTrusted(const std::string &where, const std::vector<std::string> &trusted) {
    std::vector<std::string> targets;
    if (!IsServerLog(where) || !ConnectionTargets(where, targets)) {
        return false;
    }
    auto lower = [](std::string text) {
        for (char &c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    for (const std::string &target : targets) {
        // Split at the last ':', so that a host with colons of its own stays whole: "::1:5432"
        // gives "::1" and "5432".
        const std::size_t colon = target.rfind(':');
        const std::string host = lower(target.substr(0, colon));
        const std::string port = target.substr(colon + 1);
        if (host.empty()) {
            continue; // the station's own default server
        }
        bool found = false;
        for (const std::string &entry : trusted) {
            // An entry "db" matches that host at any port, "db:5433" at that port alone. A target
            // without a port is compared as 5432, PostgreSQL's default.
            const std::string e = lower(entry);
            found = found || e == host || (!port.empty() && e == host + ":" + port) ||
                    (port.empty() && e == host + ":5432");
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// The fixed width and leading zeros make these texts sort in time order, which the log's text
// comparisons of times depend on. Parts of a second are dropped, and IsoSeconds reads the same
// form back.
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

// These words are stored in the state column and compared by SettleIn, so changing one would cut
// existing rows off from their state.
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

// Tries each state's own word, so the two directions cannot drift apart; a new state must be added
// to this list. An unknown word leaves `state` untouched.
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
    // A step of 0 would give the first number at every take, and NthSerial does not refuse it.
    if (step == 0) {
        return "serial counter \"" + counter + "\": the step must be at least 1";
    }
    if (first > kLargestSerial) {
        return "serial counter \"" + counter + "\": the first number is larger than " +
               std::to_string(kLargestSerial);
    }
    return "";
}

// Only the count of taken numbers is stored, so a changed rule could repeat some. After 100, 110
// and 120 from steps of 10, steps of 5 would give 115 and then 120 again.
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

// `taken` counts the numbers already handed out, so 0 gives `first` itself, and first 1000, step
// 5, taken 3 gives 1015. The limit is tested by division because first + step * taken could wrap
// round before it was compared; a `taken` of 0 is kept out of the division. On false, `serial` is
// unchanged.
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
    // strtol stops at the first character it cannot use, so "3x" leaves `end` on the 'x'. An empty
    // text needs its own test, since `end` then already points at the closing zero.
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
                                                 LogOpening opening, const LogAccess &access) {
    error.clear();
    // Refused here because SQLite takes an empty name as a private temporary database, which is
    // gone once it is closed.
    if (where.empty()) {
        error = "no production log given";
        return nullptr;
    }
    if (IsServerLog(where)) {
        return OpenPostgresLog(where, error, opening, access);
    }
    return OpenSqliteLog(where, error, opening, access);
}
