// The paced line (--pace): when the programmer's bytes go out, how fast the host's are taken.
#pragma once
#include <cstddef>
#include <string>

// A PC's serial port hands received bytes over in bursts: a USB adapter a packet of up to 64 bytes
// at a time, a UART with a deep receive FIFO as many.
constexpr size_t LineBurstBytes = 64;
// A burst that does not fill is not held for ever: a USB adapter hands over what it holds once its
// latency timer (16 ms by default) runs out, so a long reply's first bytes come before its last
// byte is on the line, as a host waiting a few tens of milliseconds for them relies on.
constexpr double LineLatencySeconds = 0.016;

// Both directions of the line. Unpaced, everything goes at once and nothing is held back; paced,
// each byte takes 10 bit times at the line speed. Times are seconds on the caller's clock.
struct LinePacing {
    bool paced = false;
    double byteRate = 960; // bytes a second

    // The programmer's bytes on their way to the host.
    std::string queue;
    size_t written = 0;  // bytes of `queue` already written to the terminal
    double outStart = 0; // when the first byte since the line was last idle was due
    long outSent = 0;    // bytes written since then

    // The host's bytes: the line has carried them by `inClock`, the end of the last byte taken.
    double inClock = 0;
    bool inBacklog = false; // the last read took all that was due: more may be waiting
};

// The host's bytes a read may take, counted on the line from `from`.
struct LineInputGrant {
    size_t bytes = 0;
    double from = 0;
};

void InitLinePacing(LinePacing &line, bool paced, int speed);

// Queues the programmer's bytes; a line that had nothing left to send starts counting at `now`.
void QueueLineOutput(LinePacing &line, const std::string &bytes, double now);
bool LineOutputPending(const LinePacing &line);
const char *LineOutputData(const LinePacing &line); // the first byte not yet written
// How many of the queued bytes may be written at `now`. Paced, the bytes due so far, but only once
// a whole burst (or the shorter remainder) is due, or the first of them has waited the latency
// time, as the host's port hands them over.
size_t LineOutputReleasable(const LinePacing &line, double now);
// Counts `n` bytes written; an emptied queue is cleared and the line is idle again.
void LineOutputWritten(LinePacing &line, size_t n);
// Paced, with bytes pending: when the next burst's last byte is due, or its first byte's latency
// time runs out, whichever comes first.
double NextLineOutputAt(const LinePacing &line);

// Whether any of the host's bytes is due at `now`; when none is, `wakeAt` is lowered to when the
// next one will be. Unpaced, always.
bool LineInputDue(const LinePacing &line, double now, double &wakeAt);
// How many of the host's bytes a read at `now` may take, at most `room` and at least one (the
// terminal has something when it is asked).
LineInputGrant GrantLineInput(const LinePacing &line, double now, size_t room);
// Counts the bytes a read took under `grant`: the line has carried them by their own time.
void LineInputTaken(LinePacing &line, const LineInputGrant &grant, size_t taken);
