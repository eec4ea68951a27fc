// The Quorvel-11's record streams: Intel HEX records in text or binary form, both ways.
#pragma once
#include <cstdint>
#include <string>

struct SimProgrammer;

// A Quorvel-11 stream under way, and what the commands before it set up for it.
struct SimStream {
    bool binaryNext = false; // "RV": the next stream is binary
    char command = 0;        // 'W', 'P' or 'C'
    bool binary = false;
    bool discard = false; // after an error: skip records until the end record
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t segmentBase = 0;
    uint32_t sum = 0;
    long records = 0;
    bool inRecord = false;
    std::string record; // text characters or binary bytes after the ':'
    double xonAt = -1;  // when the XOFF of --xoff is lifted; -1: not held
};

namespace qvsim {

// RW, RP, RC: checks the range (RP also its blank check) and starts taking records.
void StartStream(SimProgrammer &sim, char letter, const std::string &arg, bool binary);
// RR: sends the range as records, then its closing lines.
void ReadStream(SimProgrammer &sim, const std::string &arg, bool binary);
// One byte of a stream from the host.
void StreamByte(SimProgrammer &sim, uint8_t byte);
// Lifts the XOFF of --xoff: the Quorvel-11 has finished programming a record.
void ReleaseXoff(SimProgrammer &sim);

} // namespace qvsim
