// Line noise: bit flips, dropped and doubled bytes on either direction of the simulated line.
//
// The damage is drawn from a seeded generator of its own (one stream per direction), so a run
// with the same seed, the same configuration and the same host bytes damages the same bytes;
// nothing else in the programmer draws from it. Bytes outside the command window are neither
// damaged nor counted, and draw nothing, so a clean device set-up does not move the noise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/sim_options.h"

struct SimProgrammer;

struct SimNoiseStream {
    uint64_t state = 0;
    long counted = 0; // bytes of this direction inside the window so far
};

struct SimNoise {
    SimNoiseStream rx; // host to programmer
    SimNoiseStream tx; // programmer to host
    long damaged = 0;  // bytes flipped, dropped or doubled, both directions
};

// Parses one --noise value: DIR:KIND:RATE or DIR:KIND@N[=MASK], with DIR rx or tx, KIND flip,
// drop or double, RATE a chance per byte in (0, 1], N from 1 and MASK the flip's bits in
// hexadecimal (01 to FF).
bool ParseNoiseRule(const std::string &text, SimNoiseRule &rule);
// Parses --noise-commands K[-M] (from 1; without M to the end).
bool ParseNoiseWindow(const std::string &text, long &from, long &to);

namespace qvsim {
// Seeds both directions from the configuration.
void InitNoise(SimProgrammer &sim);
// What the line makes of one host byte: 0, 1 or 2 bytes in `got`; returns their number.
int NoiseReceived(SimProgrammer &sim, uint8_t byte, uint8_t got[2]);
// The programmer's output as the host receives it.
std::string NoiseSent(SimProgrammer &sim, const std::string &bytes);
} // namespace qvsim
