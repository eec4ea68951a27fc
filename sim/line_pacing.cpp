// Pure arithmetic of the paced line: the caller reads the clock and moves the bytes.
#include "sim/line_pacing.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole bytes the line carries in `seconds`. The small addition keeps a whole byte time from
// rounding down to nothing.
long BytesIn(const LinePacing &line, double seconds) {
    return static_cast<long>(std::floor(seconds * line.byteRate + 1e-6));
}

// The host's bytes due at `at`, and the time they are counted from. Bytes waiting since before
// the last read have been on the line since then; bytes that came to an idle line started at
// most one byte time ago.
long InputDueSince(const LinePacing &line, double at, double &from) {
    from = line.inBacklog ? line.inClock : std::max(line.inClock, at - 1.0 / line.byteRate);
    return BytesIn(line, at - from);
}

// When the first byte not yet written is due on the line.
double FirstUnsentDueAt(const LinePacing &line) {
    return line.outStart + static_cast<double>(line.outSent) / line.byteRate;
}

} // namespace

void InitLinePacing(LinePacing &line, bool paced, int speed) {
    line = LinePacing();
    line.paced = paced;
    line.byteRate = speed / 10.0;
}

void QueueLineOutput(LinePacing &line, const std::string &bytes, double now) {
    if (line.written == line.queue.size()) {
        line.queue.clear();
        line.written = 0;
        line.outStart = now;
        line.outSent = 0;
    }
    line.queue += bytes;
}

bool LineOutputPending(const LinePacing &line) {
    return line.written < line.queue.size();
}

const char *LineOutputData(const LinePacing &line) {
    return line.queue.data() + line.written;
}

size_t LineOutputReleasable(const LinePacing &line, double now) {
    size_t pending = line.queue.size() - line.written;
    if (!line.paced)
        return pending;
    size_t burst = std::min(LineBurstBytes, pending);
    // The first byte is due at once, each next one a byte time later.
    long due = BytesIn(line, now - line.outStart) + 1 - line.outSent;
    if (due <= 0)
        return 0;
    bool waited = now >= FirstUnsentDueAt(line) + LineLatencySeconds - 1e-9;
    return due >= static_cast<long>(burst) || waited ? std::min(pending, static_cast<size_t>(due))
                                                     : 0;
}

void LineOutputWritten(LinePacing &line, size_t n) {
    line.written += n;
    line.outSent += static_cast<long>(n);
    if (line.written == line.queue.size()) {
        line.queue.clear();
        line.written = 0;
    }
}

double NextLineOutputAt(const LinePacing &line) {
    size_t next = std::min(LineBurstBytes, line.queue.size() - line.written);
    double lastDue =
        line.outStart +
        static_cast<double>(line.outSent + static_cast<long>(next) - 1) / line.byteRate;
    return std::min(lastDue, FirstUnsentDueAt(line) + LineLatencySeconds);
}

bool LineInputDue(const LinePacing &line, double now, double &wakeAt) {
    if (!line.paced)
        return true;
    double from = 0;
    if (InputDueSince(line, now, from) > 0)
        return true;
    wakeAt = std::min(wakeAt, from + 1.0 / line.byteRate);
    return false;
}

LineInputGrant GrantLineInput(const LinePacing &line, double now, size_t room) {
    LineInputGrant grant;
    grant.bytes = room;
    if (line.paced)
        grant.bytes =
            std::min(room, static_cast<size_t>(std::max(1L, InputDueSince(line, now, grant.from))));
    return grant;
}

void LineInputTaken(LinePacing &line, const LineInputGrant &grant, size_t taken) {
    if (!line.paced || taken == 0)
        return;
    line.inClock = grant.from + static_cast<double>(taken) / line.byteRate;
    line.inBacklog = taken == grant.bytes;
}
