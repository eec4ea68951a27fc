// The one open programmer port of the process and its set-up per programmer model: speed, framing,
// flow control and time-outs.
#pragma once
#include <memory>

#include "platform/port.h"

// The port's time-outs on every connection: a one-byte read waits 50 ms, a write may take 5 ms a
// byte plus 50 ms.
inline constexpr PortTimeouts NormalTimeouts{50, 5, 50};
// Writes to a Quorvel-11 while it programs: it holds the line with XOFF for long stretches.
inline constexpr PortTimeouts LongWriteTimeouts{50, 500, 5000};

// The line set-up for a model at a speed: a Quorvel-11 uses XON/XOFF with RTS held on, every other
// model (0 included) CTS/RTS handshake.
PortLine LineForModel(int model, int baud);
// As for a Quorvel-11, but without XON/XOFF output flow control, so that 0x11 and 0x13 bytes of
// received binary data reach the program.
PortLine BinaryReceiveLine(int baud);

// The open port, or nullptr while none is open. Device operations use it directly for their raw
// byte transfers; everything else goes through the line exchange.
SerialPort *LinkPort();
// Makes `port` the programmer port, closing any port held before.
void AttachLinkPort(std::unique_ptr<SerialPort> port);
// Closes the programmer port if one is open (after a failed probe, and at shutdown).
void CloseProgrammerPort();
// A read or write on the port failed as a device (not a time-out): an adapter unplugged, a
// handle gone. The port is of no more use; the next device command closes it and connects
// again, and nothing more is said about it in the meantime. Cleared when a port is attached.
void MarkLinkPortFailed();
bool LinkPortFailed();
// The programmer was lost in the middle of an exchange (it fell silent, or the port failed; a port
// that has gone does not always say so): the next device command connects again before it starts.
// Cleared, as the failure is, when a port is attached.
void MarkLinkInDoubt();
bool LinkInDoubt();
// Whether the user has been told of the failure (line_exchange.h, ReportPortFailure).
void MarkLinkPortFailureTold();
bool LinkPortFailureTold();

// Applies the set-up of the current `ProgrammerModel` and `CommSpeed` to `port`. Whether the
// device took it is not reported: a refused set-up shows up as a probe that gets no answer.
void ConfigureLinkPort(SerialPort &port);
// Applies the normal time-outs to the open port.
void SetNormalTimeouts();
// Quorvel-11 only (does nothing for other models): mode 1 applies the long write time-outs before
// a write, program or compare; mode 0 returns to the normal ones when the operation ends. The read
// time-out stays 50 ms in both.
void SetLongWriteTimeouts(int mode);
// The time-outs last applied to the open port (NormalTimeouts before any).
PortTimeouts CurrentPortTimeouts();
// Sets the open port up for receiving binary data (see BinaryReceiveLine) at the current speed.
// Lasts until the port is next set up by a connection or the probe.
void SetBinaryReceive();
