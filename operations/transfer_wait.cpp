// Bounded raw reads and whole writes on the programmer port.
#include "operations/transfer_wait.h"

#include <chrono>

#include "link/port_setup.h"

namespace {
long HandshakeLimitInUse = HandshakeWaitLimitMs;
long StreamLimitInUse = StreamSilenceLimitMs;
} // namespace

long HandshakeWaitLimit() {
    return HandshakeLimitInUse;
}

long StreamSilenceLimit() {
    return StreamLimitInUse;
}

// Zero or a negative value puts that limit back to its default, independently of the other.
void SetTransferWaitLimits(long handshakeMs, long streamMs) {
    HandshakeLimitInUse = handshakeMs > 0 ? handshakeMs : HandshakeWaitLimitMs;
    StreamLimitInUse = streamMs > 0 ? streamMs : StreamSilenceLimitMs;
}

PortRead ReadByteWithin(uint8_t &byte, long limitMs) {
    SerialPort *port = LinkPort();
    if (!port)
        return PortRead::Error;
    // The steady clock keeps the limit unaffected by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        PortRead result = port->ReadByte(byte);
        // The deadline is looked at only after a read, so even a limit of 0 tries the port once. A
        // byte or an error ends the wait immediately.
        if (result != PortRead::Nothing || std::chrono::steady_clock::now() >= deadline)
            return result;
    }
}

bool WriteRaw(const uint8_t *data, std::size_t size) {
    SerialPort *port = LinkPort();
    if (!port)
        return false;
    // A partial write counts as failure, and the remainder is not retried.
    return port->Write(data, size) == static_cast<long>(size);
}
