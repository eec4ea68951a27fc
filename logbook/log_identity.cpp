// A log's identity against the one a job records: what each mismatch means for the numbering.
#include <random>

#include "logbook/log_backend.h"
#include "platform/file_identity.h"

// Each of the eight draws gives its low 16 bits, four hex digits with the lowest nibble first, so
// the id is 8 x 4 = 32 digits long: the length and alphabet IsLogId asks for. Change the two
// together.
std::string NewLogId() {
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        const unsigned bits = random();
        for (int shift = 0; shift < 16; shift += 4) {
            id += digits[(bits >> shift) & 0xF];
        }
    }
    return id;
}

// Upper-case hex digits are refused, because ids are compared as plain text.
bool IsLogId(const std::string &text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string NoProductionLogText(const std::string &shown) {
    return shown + " holds no production log";
}

std::string OtherTablesProblem(const std::string &shown, const std::vector<std::string> &others) {
    if (others.empty()) {
        return "";
    }
    std::string names;
    // At most five names are listed; from six tables on, ", ..." follows the fifth.
    for (std::size_t i = 0; i < others.size() && i < 5; ++i) {
        names += (i ? ", " : "") + others[i];
    }
    if (others.size() > 5) {
        names += ", ...";
    }
    return shown + " holds tables that are not a production log's (" + names +
           "): give the log a database of its own, or --other-tables to use this one";
}

// The checks run from the job's side to the log's: first whether each has an id, then whether the
// ids agree, and only then where the log lies. "" means the job may use this log.
std::string LogIdentityProblem(const std::string &expectedId, const LogIdentity &found,
                               const std::string &shown) {
    const std::string adopt = "qvprog job adopt-log JOB";
    if (expectedId.empty()) {
        return "the job records no log identity (it was written before jobs did): \"" + adopt +
               "\" ties it to the log at " + shown + ", whose numbering goes on";
    }
    if (found.id.empty()) {
        return shown + " was made by an older qvprog and has no identity; the job expects log " +
               expectedId + ": \"" + adopt + "\" takes it up, its numbering goes on";
    }
    if (found.id != expectedId) {
        return "the job expects log " + expectedId + ", but " + shown + " is log " + found.id +
               " (another log, with other counters)";
    }
    // Without a known place, the matching id is all there is to judge by.
    if (found.place.empty()) {
        return "";
    }
    // Under Wine the device is not known; the file still is.
    if (found.placeFile != found.homeFile && !SameFileIdentity(found.homeFile, found.placeFile)) {
        return shown + " is a copy of log " + found.id + ", whose home is " + found.home +
               " (file " + found.homeFile + ", found " + found.placeFile +
               "): two copies of one counter hand out the same numbers; run the job where its log "
               "lives, or share one counter between stations through PostgreSQL (\"" +
               adopt + "\" makes this copy the log, if the other is never used again)";
    }
    // The copy check has passed, so this is still the home file itself; a different path therefore
    // means a move, and no second counter is handing out the same numbers.
    if (found.place != found.home) {
        return "log " + found.id + " was moved: its home is " + found.home + ", found at " +
               found.place + "; \"" + adopt +
               "\" makes it the job's log here, its numbering goes on";
    }
    return "";
}
