// The line exchange with the programmer: one command text out, one reply line back, over the
// programmer port. One thread at a time uses it (the GUI thread, or the one device worker).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link_wire.h"
#include "link/port_setup.h"
#include "platform/ui.h"

// How a reply read ended.
enum class ReplyEnd {
    Complete,    // its LF came
    Silence,     // the silence limit passed first
    PortFailure, // the port failed (or none is open)
    Overrun,     // bytes kept coming past the line's byte cap or its total deadline, without an
                 // LF that would end a reply: a babbling line, never an answer
};

// What one reply read brought: the line as received, every byte of it (CR, LF and any NUL
// included), and how the read ended. Only a Complete reply is an answer; the others hold what
// arrived before. Whoever judges a reply judges `text` whole: a NUL inside a line is a damaged
// byte, and a judge that reads text.c_str() sees a line cut short there, without its CR LF.
struct Reply {
    std::string text;
    ReplyEnd end = ReplyEnd::PortFailure;
    // For an Overrun: the bound that ran out, in milliseconds; 0 when it was the byte cap.
    long overrunBoundMs = 0;

    bool Complete() const { return end == ReplyEnd::Complete; }
    // The status code at the head of the line (ReplyStatus), whatever the ending.
    int Status() const;
};

// The same reply kept where the programmer's own logic reads it; every reply read sets all three,
// so no caller clears them. ReplyBuffer holds every byte received, then a NUL.
inline char (&ReplyBuffer)[112] = Wire.ReplyBuffer;
// 0 while a reply is being read, 1 once the read has returned.
inline int &ReplyComplete = Wire.ReplyComplete;
// 1 when the last reply ended by a port error or by the wait limit rather than by its LF, 0 when a
// whole line came. ReplyBuffer then holds only what arrived before the failure.
inline int &ReplyFailed = Wire.ReplyFailed;

// How long LinkReadReply waits in silence for the programmer before it gives up as on a port
// error. The slowest single command answers only when the chip is done: writing a whole bank of a
// large EPROM with its long pulses, a whole-chip flash erase, a blank check of the largest device.
// All of those end within a few minutes; a programmer silent for this long has stopped.
inline constexpr long ReplyWaitLimitMs = 15L * 60L * 1000L;

// Shown when the read of a line fails on the port itself.
inline constexpr const char *PortErrorMessage = "Don't Communication.";
// Shown when LinkReadReply has waited ReplyWaitLimitMs without a byte.
inline constexpr const char *ReplyTimeoutMessage =
    "Quorvel has not answered for 15 minutes.\n"
    "Check the power supply and the cable of Quorvel.";
// The same text for the silence limit in force (SetReplyWaitLimit): it names the bound that ran
// out, "15 minutes" for the default, "5 seconds" for a script's --reply-timeout 5.
std::string ReplyTimeoutText(long limitMs);
// A length of time as a user reads it: "15 minutes", "5 seconds", "1.5 seconds", "200 ms".
std::string DurationText(long milliseconds);

// The byte cap of every reply line, its CR LF included: the longest reply of the protocol (a device
// set-up answer with maker and name) is well under it, so a line that reaches it without its LF
// is a babbling line, not an answer. It is the room of ReplyBuffer without the NUL after the line.
inline constexpr std::size_t ReplyByteCap = 111;
// The total deadline of one reply line, counted from its first byte: at 9600 baud a whole line of
// ReplyByteCap bytes takes about 115 ms, so a line still unfinished after this is no reply (a
// trickle of one byte every 40 ms, or a stream of NULs on a floating input). The programmer's
// time to work before it answers is the silence limit's, not this one.
inline constexpr long ReplyLineDeadlineMs = 2L * 1000L;
// The same for LinkReadLine, whose lines (the probe's, the version's) are answered at once: a
// babbling line must not hold a probe of five tries for long.
inline constexpr long LineDeadlineMs = 1000L;
// Shown when a reply line overran its cap or its deadline.
std::string ReplyOverrunText(const Reply &reply);

// A total bound on every read while it is in force (the probe's own bound): a read that would go
// on past it ends as an Overrun. Nested bounds keep the earliest. The read ends at the bound even
// when it is in the middle of a line.
class LinkReadBound {
public:
    explicit LinkReadBound(long milliseconds);
    ~LinkReadBound();
    LinkReadBound(const LinkReadBound &) = delete;
    LinkReadBound &operator=(const LinkReadBound &) = delete;
    // Whether the bound has passed.
    bool Passed() const;

private:
    long long previous_;
    long long deadline_;
};
// Whether a read has ended as an Overrun since ClearLinkOverrun (the probe says so in its box).
bool LinkOverrunSeen();
void ClearLinkOverrun();

// How long LinkReadQuickReply waits in silence. The set-up and bank-select commands are answered
// at once; a few seconds of silence there means the programmer is gone, and the GUI thread that
// sends most of them must not hang for the long limit.
inline constexpr long QuickReplyWaitLimitMs = 5L * 1000L;
// Shown when LinkReadQuickReply has waited its limit without a byte.
inline constexpr const char *QuickReplyTimeoutMessage =
    "Quorvel does not answer.\n"
    "Check the power supply and the cable of Quorvel.";

// Shown when a whole reply line came but is not in the form of an answer to its command (a status
// that is not two hexadecimal digits, a field of the wrong length, a byte that has no place in a
// reply): the line damaged it, so it is neither a success nor a report of the chip.
inline constexpr const char *GarbledReplyMessage =
    "Quorvel's reply was damaged on the line: it is not in the form of an answer.\n"
    "The operation was not completed. Check the cable of Quorvel.";

// Marks the port failed (MarkLinkPortFailed) and shows `text` in the port-error box, unless the
// user has already been told of this port's failure: an unplugged adapter fails every read and
// write after it, and one box says so; the rest of the operation ends quietly.
void ReportPortFailure(const char *text = PortErrorMessage);

// Discards what was received and not read, waits for the previous command to leave, and writes
// `text` (NUL-terminated, already ending in CR LF) in one write. 1 when the write call succeeded
// (a write cut short by its time-out included), 0 when it failed or no port is open. Shows nothing.
int LinkSendText(WindowRef owner, const char *text);
// The same for a single byte.
int LinkSendByte(uint8_t byte);
// Reads one line ending in LF into `buffer` and a NUL after it: 1 when the whole line came; 0 after
// 50 ms without a byte (before the first one or between two), on a port error, which first
// shows PortErrorMessage, and for a line longer than the buffer or unfinished after
// LineDeadlineMs (its bytes up to its LF are consumed meanwhile, within the deadline, so that
// its tail does not pose as the next line). A failed read leaves the bytes it got (at most
// bufferSize - 1), NUL-terminated.
int LinkReadLine(WindowRef owner, char *buffer, std::size_t bufferSize);
// Reads one line as LinkReadLine does, but silence does not end it: it waits for a programmer busy
// with a long operation, up to ReplyWaitLimitMs without a byte, and then shows
// ReplyTimeoutText. A port error shows PortErrorMessage; a line past ReplyByteCap bytes or
// unfinished ReplyLineDeadlineMs after its first byte ends as an Overrun with ReplyOverrunText.
Reply LinkReadReply(WindowRef owner);
// LinkReadReply for a command the programmer answers at once: gives up after
// QuickReplyWaitLimitMs of silence (or the limit of LinkReadReply, when that is set shorter),
// showing QuickReplyTimeoutMessage.
Reply LinkReadQuickReply(WindowRef owner);
// LinkReadReply with a silence limit of the caller's own, for a command that must not hold the
// user for long: silence and overrun show nothing (the caller tells the user in its own words);
// a port error
// shows PortErrorMessage, unless `tellPortError` is false: the caller has a better next step than
// telling the user.
Reply LinkReadReplyWithin(WindowRef owner, long limitMs, bool tellPortError = true);
// 1 when a byte arrives within the read time-out (50 ms) and it is 'R'; any other byte is
// dropped. Shows nothing. The Quorvel-11 streams call it before every record: in Normal mode the
// programmer has no way to hold the host off, and this wait, when it sends nothing, is the time
// it has to program one record before the next arrives.
int LinkPollR();
// Waits until the port's transmit queue is empty (clearing its error state meanwhile), looking
// again every TransmitDrainCheckMs, for at most the drain limit (TransmitDrainLimitMs); a queue
// held off for longer is left to the next write's own time-out.
void LinkDrainTransmit();
inline constexpr long TransmitDrainLimitMs = 30L * 1000L;
// Long enough to leave the processor to others while a record leaves at 9600 baud (about 80 ms),
// short against the time a queued command takes to leave.
inline constexpr long TransmitDrainCheckMs = 2;
// Sets the drain limit; tests use a short one. 0 restores TransmitDrainLimitMs.
void SetTransmitDrainLimit(long milliseconds);
// Clears the port's error state; the outcome is not looked at.
void LinkClearErrors();

// Sets the silence limit of LinkReadReply; tests use a short one. 0 restores ReplyWaitLimitMs.
void SetReplyWaitLimit(long milliseconds);
// The silence limit of LinkReadReply in use.
long ReplyWaitLimit();
