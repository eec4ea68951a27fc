// The Quorvel-11's command set, up to the commands that open a record stream.
#pragma once
#include <cstdint>
#include <string>

struct SimProgrammer;

namespace qvsim {

// Carries out one command line (its CR removed) and queues its reply.
void DispatchQuorvel11(SimProgrammer &sim, const std::string &text);
// Parses "s,e" or "s,e,0" after a Quorvel-11 command; replies "no device" or "address over" and
// returns false when there is no device or the range does not fit it.
bool Q11Range(SimProgrammer &sim, const std::string &command, const std::string &arg,
              uint32_t &start, uint32_t &end);

} // namespace qvsim
