// Bounded raw reads and whole writes on the programmer port.
#include "operations/frame/transfer_wait.h"

#include <algorithm>
#include <chrono>

#include "link/port_setup.h"
#include "operations/frame/operation.h"

long HandshakeWaitLimit() {
    const long set = OperationState.handshakeLimitMs;
    return set > 0 ? set : HandshakeWaitLimitMs;
}

long StreamSilenceLimit() {
    const long set = OperationState.streamLimitMs;
    return set > 0 ? set : StreamSilenceLimitMs;
}

void SetTransferWaitLimits(long handshakeMs, long streamMs) {
    OperationState.handshakeLimitMs = handshakeMs;
    OperationState.streamLimitMs = streamMs;
}

PortRead ReadByteWithin(uint8_t &byte, long limitMs) {
    SerialPort *port = LinkPort();
    if (!port)
        return PortRead::Error;
    // Silence is counted in reads, each worth the port's read time-out, as the line exchange
    // counts it: a port that keeps its own clock (the in-process simulator) then ends the wait at
    // the same point of its time as a real line, and the wall clock still bounds a port whose
    // reads come back early.
    const long readWait = std::max(1, CurrentPortTimeouts().readWaitMs);
    const long silentReadLimit = std::max(1L, (limitMs + readWait - 1) / readWait);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (long silentReads = 0;;) {
        PortRead result = port->ReadByte(byte);
        if (result == PortRead::Error)
            MarkLinkPortFailed();
        if (result != PortRead::Nothing || ++silentReads >= silentReadLimit ||
            std::chrono::steady_clock::now() >= deadline)
            return result;
    }
}

bool WriteRaw(const uint8_t *data, std::size_t size) {
    SerialPort *port = LinkPort();
    if (!port)
        return false;
    const long written = port->Write(data, size);
    if (written < 0)
        MarkLinkPortFailed();
    return written == static_cast<long>(size);
}
