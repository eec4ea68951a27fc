// The raw byte moves of the transfers and streams on the programmer port, with a bound on every
// wait for the programmer: a programmer that falls silent in the middle of a transfer ends the
// operation instead of leaving the user before a disabled window.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/port.h"

// The programmer answers a block header or a block at once, and sends the bytes of an upload
// without pauses; this much silence means it has stopped.
inline constexpr long HandshakeWaitLimitMs = 10L * 1000L;
// A Quorvel-11 sending a read stream in the binary form reads the chip as it goes; this much
// silence between two bytes means it has stopped.
inline constexpr long StreamSilenceLimitMs = 5L * 1000L;

// The limits in use; tests set short ones. 0 restores a default.
long HandshakeWaitLimit();
long StreamSilenceLimit();
void SetTransferWaitLimits(long handshakeMs, long streamMs);

// Reads one byte, repeating reads that bring nothing for at most `limitMs`: Byte, Error (the port
// failed, or none is open), or Nothing when the programmer stayed silent that long.
PortRead ReadByteWithin(uint8_t &byte, long limitMs);
// Writes the bytes in one write; false when the write failed or ran out of time before all of
// them went out (bytes lost on the way are a failed transfer).
bool WriteRaw(const uint8_t *data, std::size_t size);
