// The user's request to stop the device operation under way. The window thread (Cancel, Esc) or
// qvprog's Ctrl-C handler sets it; the worker looks at it only where the programmer and the link
// are in a known state (between blocks, records or banks), so a stop never leaves half a reply
// on the line.
#pragma once
#include <cstdint>
#include <string>

// Asks the operation under way to stop at its next such point.
void RequestCancel();
// Whether a stop has been asked for since the operation began.
bool CancelRequested();
// Forgets a request: every operation starts with none.
void ClearCancel();
// A transfer loop that stopped for the request says so, with the bytes of its range done by
// then, so that the worker tells a stop from a fault.
void NoteCancelHonoured(uint64_t done);
// Whether a transfer stopped for the request since it was cleared, and its bytes done then.
bool CancelHonoured();
uint64_t CancelHonouredAt();
// A second place a request may come from, asked at every poll (qvprog's Ctrl-C); null for none.
// It must be safe to call from the worker's thread.
void SetCancelSource(bool (*source)());

// The box of a stopped operation: "<operation> cancelled after 0x4000 of 0x8000 bytes; <what
// that leaves>." (the leave-out a sentence without its full stop, such as "the chip is partly
// written").
std::string CancelledMessage(const char *operation, uint64_t done, uint64_t total,
                             const char *leaves);
