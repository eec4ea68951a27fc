// The transfer settings shared by loads and saves.
#include "files/transfer_state.h"

// The state behind a transfer: a range test for saves, the reset of a load's stored and left-out
// counts, and the marking of a report as incomplete, where a later problem replaces an earlier
// one.
bool SaveRangeValid(int32_t start, int32_t end) {
    return start >= 0 && end >= 0 && start <= static_cast<int32_t>(ImageLastAddress) &&
           end <= static_cast<int32_t>(ImageLastAddress) && start <= end;
}

void ResetStoredExtent() {
    StoredLow = 0;
    StoredHigh = 0;
    StoredAny = 0;
    FileDataSpan = {};
    LeftOutSpan = {};
    LeftOutBytes = 0;
    BelowOffsetSpan = {};
    BelowOffsetBytes = 0;
}

void ReportProblem(LoadReport &report, unsigned long line, const std::string &problem) {
    report.complete = 0;
    report.line = line;
    report.problem = problem;
}
