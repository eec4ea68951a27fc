// The command set of the buffered models, Quorvel-22 and Quorvel-33.
#pragma once
#include <string>

struct SimProgrammer;

namespace qvsim {

// Carries out one command line (its CR removed) and queues its reply.
void DispatchBuffered(SimProgrammer &sim, const std::string &text);

} // namespace qvsim
