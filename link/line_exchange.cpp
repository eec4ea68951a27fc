// Sending command lines to the programmer and reading its reply lines, byte by byte with the
// port's 50 ms read time-out.
#include "link/line_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "link/hex_text.h"

namespace {
// Shared by both reads: how far the current line has got, and whether a line is being read.
std::size_t &ReadPosition = Wire.readPosition;
int &Reading = Wire.reading;

long ReplyWaitLimitInUse() {
    return Wire.replyWaitLimitMs > 0 ? Wire.replyWaitLimitMs : ReplyWaitLimitMs;
}
long TransmitDrainLimitInUse() {
    return Wire.transmitDrainLimitMs > 0 ? Wire.transmitDrainLimitMs : TransmitDrainLimitMs;
}

enum class LineEnd { Complete, Silence, PortError, WaitLimit, Overrun };

using Clock = std::chrono::steady_clock;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// The earliest LinkReadBound in force, in NowMs terms; 0 when none is.
long long &ReadBoundAt = Wire.readBoundAt;
bool &OverrunSeen = Wire.overrunSeen;

void ShowPortError() {
    ReportPortFailure(PortErrorMessage);
}

// How one line read went beside its bytes.
struct LineRead {
    LineEnd end = LineEnd::Complete;
    std::size_t length = 0;  // bytes stored (without the NUL after them)
    long overrunBoundMs = 0; // for an Overrun: the deadline that passed, 0 for the byte cap
};

// Reads bytes into `buffer` until LF. With `waitOutSilence` a read that brings nothing is repeated
// until `silentReadLimit` such reads have come in a row. Every byte counts against the buffer
// (a NUL too: it is kept as it came), and the line must end within `lineDeadlineMs` of its first
// byte and within the LinkReadBound in force. A line that outgrows the buffer is consumed up to
// its LF (or silence, or its deadline) so that its tail does not pose as the next line, and ends
// as an Overrun.
LineRead ReadLineBytes(char *buffer, std::size_t size, bool waitOutSilence, long silentReadLimit,
                       long lineDeadlineMs) {
    Reading = 1;
    ReadPosition = 0;
    LineRead read;
    if (size < 2) {
        Reading = 0;
        read.end = LineEnd::PortError;
        return read;
    }
    const std::size_t cap = size - 1; // room for the NUL after the line
    SerialPort *port = LinkPort();
    long silentReads = 0;
    long long lineDeadline = 0; // set at the first byte
    bool overCap = false;
    while (Reading) {
        const long long now = NowMs();
        if (ReadBoundAt != 0 && now >= ReadBoundAt) {
            read.end = LineEnd::Overrun;
            read.overrunBoundMs = -1;
            break;
        }
        if (lineDeadline != 0 && now >= lineDeadline) {
            read.end = LineEnd::Overrun;
            read.overrunBoundMs = lineDeadlineMs;
            break;
        }
        uint8_t byte = 0;
        PortRead result = port ? port->ReadByte(byte) : PortRead::Error;
        if (result == PortRead::Error) {
            read.end = LineEnd::PortError;
            break;
        }
        if (result == PortRead::Nothing) {
            if (overCap) {
                // The babble paused: what came is no reply, and the next command's purge
                // discards anything later.
                read.end = LineEnd::Overrun;
                break;
            }
            if (!waitOutSilence) {
                read.end = LineEnd::Silence;
                break;
            }
            if (++silentReads >= silentReadLimit) {
                read.end = LineEnd::WaitLimit;
                break;
            }
            continue;
        }
        silentReads = 0;
        if (lineDeadline == 0)
            lineDeadline = NowMs() + lineDeadlineMs;
        if (overCap) {
            if (byte == '\n') {
                read.end = LineEnd::Overrun;
                Reading = 0;
            }
            continue;
        }
        buffer[ReadPosition++] = static_cast<char>(byte);
        if (byte == '\n')
            Reading = 0;
        else if (ReadPosition >= cap)
            overCap = true; // no room left for the LF that would end a reply
    }
    Reading = 0;
    buffer[ReadPosition] = '\0';
    read.length = ReadPosition;
    if (read.end == LineEnd::Overrun)
        OverrunSeen = true;
    return read;
}

// Reads one reply line into ReplyBuffer, giving up after `limitMs` of silence with `timeoutText`
// (no box when it is null: the caller tells the user in its own words; an overrun is told with
// the silence, or not at all). A port error is told unless `tellPortError` is false. The one
// place that sets ReplyBuffer, ReplyComplete and ReplyFailed.
Reply ReadReplyWithin(long limitMs, const std::string *timeoutText, bool tellPortError = true) {
    ReplyComplete = 0;
    ReplyFailed = 0;
    long readWait = NormalTimeouts.readWaitMs;
    long silentReadLimit = (limitMs + readWait - 1) / readWait;
    const LineRead read =
        ReadLineBytes(ReplyBuffer, sizeof(ReplyBuffer), true, silentReadLimit, ReplyLineDeadlineMs);
    Reply reply;
    reply.text.assign(ReplyBuffer, read.length);
    reply.overrunBoundMs = read.overrunBoundMs;
    switch (read.end) {
    case LineEnd::Complete:
        reply.end = ReplyEnd::Complete;
        break;
    case LineEnd::Silence:
    case LineEnd::WaitLimit:
        reply.end = ReplyEnd::Silence;
        break;
    case LineEnd::PortError:
        reply.end = ReplyEnd::PortFailure;
        break;
    case LineEnd::Overrun:
        reply.end = ReplyEnd::Overrun;
        break;
    }
    if (read.end == LineEnd::PortError && tellPortError)
        ShowPortError();
    else if (read.end == LineEnd::PortError)
        MarkLinkPortFailed();
    else if (read.end == LineEnd::WaitLimit && timeoutText)
        Ui().ShowMessageBox(nullptr, *timeoutText, AppCaption, MbOk | MbIconWarning);
    else if (read.end == LineEnd::Overrun && timeoutText)
        Ui().ShowMessageBox(nullptr, ReplyOverrunText(reply), AppCaption, MbOk | MbIconWarning);
    ReplyFailed = read.end == LineEnd::Complete ? 0 : 1;
    ReplyComplete = 1;
    return reply;
}

int SendBytes(const uint8_t *data, std::size_t size) {
    SerialPort *port = LinkPort();
    if (!port)
        return 0;
    port->PurgeReceive();
    LinkDrainTransmit();
    if (port->Write(data, size) < 0) {
        MarkLinkPortFailed();
        port->ClearErrors();
        return 0;
    }
    LinkClearErrors();
    return 1;
}
} // namespace

void ReportPortFailure(const char *text) {
    const bool told = LinkPortFailureTold();
    MarkLinkPortFailed();
    if (told)
        return;
    MarkLinkPortFailureTold();
    Ui().ShowMessageBox(nullptr, text, AppCaption, MbOk);
}

int LinkSendText(WindowRef, const char *text) {
    return SendBytes(reinterpret_cast<const uint8_t *>(text), std::strlen(text));
}

int LinkSendByte(uint8_t byte) {
    return SendBytes(&byte, 1);
}

int LinkReadLine(WindowRef, char *buffer, std::size_t bufferSize) {
    LineEnd end = ReadLineBytes(buffer, bufferSize, false, 0, LineDeadlineMs).end;
    if (end == LineEnd::PortError)
        ShowPortError();
    return end == LineEnd::Complete ? 1 : 0;
}

int Reply::Status() const {
    return ReplyStatus(text.c_str());
}

Reply LinkReadReply(WindowRef) {
    const std::string timeout = ReplyTimeoutText(ReplyWaitLimitInUse());
    return ReadReplyWithin(ReplyWaitLimitInUse(), &timeout);
}

Reply LinkReadQuickReply(WindowRef) {
    const std::string timeout = QuickReplyTimeoutMessage;
    return ReadReplyWithin(std::min(QuickReplyWaitLimitMs, ReplyWaitLimitInUse()), &timeout);
}

Reply LinkReadReplyWithin(WindowRef, long limitMs, bool tellPortError) {
    // Silence and overrun are the caller's to tell.
    return ReadReplyWithin(limitMs > 0 ? limitMs : 1, nullptr, tellPortError);
}

int LinkPollR() {
    SerialPort *port = LinkPort();
    uint8_t byte = 0;
    PortRead result = port ? port->ReadByte(byte) : PortRead::Error;
    if (result == PortRead::Error)
        MarkLinkPortFailed();
    return result == PortRead::Byte && byte == 'R' ? 1 : 0;
}

void LinkDrainTransmit() {
    SerialPort *port = LinkPort();
    if (!port)
        return;
    // The previous command leaves the port before the next one goes; a queue that will not drain
    // (flow control held off for good) must not hold the program for ever. The queue empties at
    // the line's pace, so looking again every few milliseconds loses nothing and leaves the
    // processor free meanwhile.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TransmitDrainLimitInUse());
    while (port->ClearErrors() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(TransmitDrainCheckMs));
}

void SetTransmitDrainLimit(long milliseconds) {
    Wire.transmitDrainLimitMs = milliseconds;
}

void LinkClearErrors() {
    if (SerialPort *port = LinkPort())
        port->ClearErrors();
}

std::string DurationText(long milliseconds) {
    char text[40];
    auto plural = [](long n, const char *unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (milliseconds < 1000)
        return std::to_string(milliseconds) + " ms";
    if (milliseconds % (60L * 60L * 1000L) == 0)
        return plural(milliseconds / (60L * 60L * 1000L), "hour");
    if (milliseconds % (60L * 1000L) == 0)
        return plural(milliseconds / (60L * 1000L), "minute");
    if (milliseconds % 1000 == 0)
        return plural(milliseconds / 1000, "second");
    std::snprintf(text, sizeof text, "%.1f seconds", milliseconds / 1000.0);
    return text;
}

std::string ReplyTimeoutText(long limitMs) {
    return "Quorvel has not answered for " + DurationText(limitMs) +
           ".\nCheck the power supply and the cable of Quorvel.";
}

std::string ReplyOverrunText(const Reply &reply) {
    std::string what;
    if (reply.overrunBoundMs == 0)
        what = "Quorvel sent a reply longer than " + std::to_string(ReplyByteCap) + " bytes.";
    else if (reply.overrunBoundMs > 0)
        what = "Quorvel's reply did not end within " + DurationText(reply.overrunBoundMs) + ".";
    else
        what = "Quorvel sent no proper reply within the time allowed.";
    return what + "\nThe line brings bytes that are no reply. "
                  "Check the power supply and the cable of Quorvel.";
}

LinkReadBound::LinkReadBound(long milliseconds)
    : previous_(ReadBoundAt), deadline_(NowMs() + std::max(1L, milliseconds)) {
    if (ReadBoundAt == 0 || deadline_ < ReadBoundAt)
        ReadBoundAt = deadline_;
}

LinkReadBound::~LinkReadBound() {
    ReadBoundAt = previous_;
}

bool LinkReadBound::Passed() const {
    return NowMs() >= deadline_;
}

bool LinkOverrunSeen() {
    return OverrunSeen;
}

void ClearLinkOverrun() {
    OverrunSeen = false;
}

void SetReplyWaitLimit(long milliseconds) {
    Wire.replyWaitLimitMs = milliseconds;
}

long ReplyWaitLimit() {
    return ReplyWaitLimitInUse();
}
