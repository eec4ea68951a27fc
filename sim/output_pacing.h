// Output held back by the simulated programmer: --busy operations and --split-reply replies.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct SimProgrammer;

// One part of held output. It goes out once it is `notBefore` (if set) and `gap` after it became
// the front part (when the part before it went).
struct SimHeldPart {
    std::string bytes;
    double notBefore = -1;
    double gap = 0;
    std::string note; // logged when the part goes out
};

struct SimPacing {
    // Held output, in order. While anything is held, `out` keeps only its first `outKept` bytes
    // (what came before the held output); whatever follows joins the last held part, so that
    // nothing overtakes.
    std::vector<SimHeldPart> held;
    double heldSince = 0; // when the front part became the front, or its gap began
    // The front part's gap counts from when the output before it was written to the line
    // (SimSent), not from when it was produced.
    bool awaitsSend = false;
    size_t outKept = 0;
    std::vector<std::pair<std::string, long>> splitSeen; // commands seen so far, by name
};

namespace qvsim {

// Whether the command (by its two first characters) is one of the model's long operations.
bool LongOperation(int model, const std::string &key);
// --busy: holds back the output the command produced from `mark` on until it is done.
void HoldOutput(SimProgrammer &sim, size_t mark);
// --split-reply: cuts the reply of the command just taken (its last `produced` bytes of output) in
// two when a rule asks for it.
void SplitReply(SimProgrammer &sim, const std::string &key, size_t produced);
// Output that came behind held output joins its last part.
void FlushToHeld(SimProgrammer &sim);
// The caller takes `out` whole between calls; what it left is still ahead of the held output.
void ClampKept(SimProgrammer &sim);
// When the front held part is due; negative when nothing is held.
double HeldDue(const SimProgrammer &sim);
// Releases every held part that is due at `now` into `out`.
void ReleaseHeld(SimProgrammer &sim, double now);

} // namespace qvsim
