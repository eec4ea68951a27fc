// The transfer settings shared by loads and saves.
#include "files/transfer_state.h"

int FileFormat = 0;
uint32_t FileOffset = 0;
uint32_t LoadBufferStart = 0;
uint32_t SaveBufferStart = 0;
uint32_t SaveBufferEnd = 0;
uint32_t BufferCursor = 0;
uint8_t StopReading = 0;

uint32_t StoredLow = 0;
uint32_t StoredHigh = 0;
int StoredAny = 0;
FileAddressSpan FileDataSpan;
FileAddressSpan LeftOutSpan;
uint64_t LeftOutBytes = 0;
FileAddressSpan BelowOffsetSpan;
uint64_t BelowOffsetBytes = 0;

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
