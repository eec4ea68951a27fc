// Sending command lines to the programmer and reading its reply lines, byte by byte with the
// port's 50 ms read time-out.
#include "link/line_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "link/hex_text.h"

char ReplyBuffer[112];
int ReplyComplete = 0;
int ReplyFailed = 0;

namespace {
// Shared by both reads: how far the current line has got, and whether a line is being read.
std::size_t ReadPosition = 0;
int Reading = 0;

long ReplyWaitLimitInUse = ReplyWaitLimitMs;
long TransmitDrainLimitInUse = TransmitDrainLimitMs;

enum class LineEnd { Complete, Silence, PortError, WaitLimit };

void ShowPortError() {
    ReportPortFailure(PortErrorMessage);
}

// Reads bytes into `buffer` until LF. With `waitOutSilence` a read that brings nothing is repeated
// until `silentReadLimit` such reads have come in a row.
LineEnd ReadLineBytes(char *buffer, std::size_t size, bool waitOutSilence, long silentReadLimit) {
    Reading = 1;
    ReadPosition = 0;
    if (size < 2) {
        Reading = 0;
        return LineEnd::PortError;
    }
    const std::size_t lastDataIndex = size - 2; // room for the LF and the NUL after it
    SerialPort *port = LinkPort();
    long silentReads = 0;
    LineEnd end = LineEnd::Complete;
    while (Reading) {
        uint8_t byte = 0;
        PortRead result = port ? port->ReadByte(byte) : PortRead::Error;
        if (result == PortRead::Error) {
            end = LineEnd::PortError;
            break;
        }
        if (result == PortRead::Nothing) {
            if (!waitOutSilence) {
                end = LineEnd::Silence;
                break;
            }
            if (++silentReads >= silentReadLimit) {
                end = LineEnd::WaitLimit;
                break;
            }
            continue;
        }
        silentReads = 0;
        if (byte == '\n') {
            if (ReadPosition > lastDataIndex)
                ReadPosition = lastDataIndex;
            buffer[ReadPosition++] = '\n';
            Reading = 0;
        } else if (ReadPosition < lastDataIndex) {
            buffer[ReadPosition++] = static_cast<char>(byte);
        }
        // Bytes beyond the buffer are dropped; the line's LF still ends it.
    }
    Reading = 0;
    buffer[ReadPosition] = '\0';
    return end;
}

// Reads one reply line into ReplyBuffer, giving up after `limitMs` of silence with `timeoutText`
// (no box when it is null: the caller tells the user in its own words). A port error is told
// unless `tellPortError` is false. The one place that sets ReplyBuffer, ReplyComplete and
// ReplyFailed.
Reply ReadReplyWithin(long limitMs, const char *timeoutText, bool tellPortError = true) {
    ReplyComplete = 0;
    ReplyFailed = 0;
    long readWait = NormalTimeouts.readWaitMs;
    long silentReadLimit = (limitMs + readWait - 1) / readWait;
    LineEnd end = ReadLineBytes(ReplyBuffer, sizeof(ReplyBuffer), true, silentReadLimit);
    if (end == LineEnd::PortError && tellPortError)
        ShowPortError();
    else if (end == LineEnd::PortError)
        MarkLinkPortFailed();
    else if (end == LineEnd::WaitLimit && timeoutText)
        Ui().ShowMessageBox(nullptr, timeoutText, AppCaption, MbOk | MbIconWarning);
    ReplyFailed = end == LineEnd::Complete ? 0 : 1;
    ReplyComplete = 1;
    Reply reply;
    reply.text = ReplyBuffer;
    switch (end) {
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
    }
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
    LineEnd end = ReadLineBytes(buffer, bufferSize, false, 0);
    if (end == LineEnd::PortError)
        ShowPortError();
    return end == LineEnd::Complete ? 1 : 0;
}

int Reply::Status() const {
    return ReplyStatus(text.c_str());
}

Reply LinkReadReply(WindowRef) {
    return ReadReplyWithin(ReplyWaitLimitInUse, ReplyTimeoutMessage);
}

Reply LinkReadQuickReply(WindowRef) {
    return ReadReplyWithin(std::min(QuickReplyWaitLimitMs, ReplyWaitLimitInUse),
                           QuickReplyTimeoutMessage);
}

Reply LinkReadReplyWithin(WindowRef, long limitMs, bool tellPortError) {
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
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TransmitDrainLimitInUse);
    while (port->ClearErrors() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(TransmitDrainCheckMs));
}

void SetTransmitDrainLimit(long milliseconds) {
    TransmitDrainLimitInUse = milliseconds > 0 ? milliseconds : TransmitDrainLimitMs;
}

void LinkClearErrors() {
    if (SerialPort *port = LinkPort())
        port->ClearErrors();
}

void SetReplyWaitLimit(long milliseconds) {
    ReplyWaitLimitInUse = milliseconds > 0 ? milliseconds : ReplyWaitLimitMs;
}

long ReplyWaitLimit() {
    return ReplyWaitLimitInUse;
}
