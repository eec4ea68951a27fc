// What a production run asks of the console it runs in: Ctrl-C as a request to stop after the
// chip under way, the operator's answer between chips, and the station's name. A POSIX and a
// Win32 implementation of the same calls.
#pragma once
#include <string>

// From now on the first Ctrl-C only sets the stop request and writes `notice` (kept, not copied)
// to standard error; a second one ends the process at once.
void CatchStopRequest(const char *notice);
// Whether a Ctrl-C has asked the run to stop.
bool StopRequested();

// One line from standard input, without its line end, read so that a Ctrl-C ends the wait within
// a fraction of a second. False at the end of the input, on a read error or on a stop request.
bool ReadOperatorLine(std::string &line);

// This computer's name as the network knows it; "" when the system does not say.
std::string HostName();
