// The command set of the buffered models, Quorvel-22 and Quorvel-33: identity, device set-up,
// buffer settings and banks, and the chip operations between the buffer and the chip.
#pragma once
#include <string>

struct SimProgrammer;

namespace qvsim {

// Carries out one command line (its CR removed) and queues its reply.
void DispatchBuffered(SimProgrammer &sim, const std::string &text);

} // namespace qvsim
