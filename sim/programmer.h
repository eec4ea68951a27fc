// The simulated programmer: takes the bytes the host sends, keeps a chip, a RAM buffer and the
// transfer state, and produces the bytes it answers, with the faults of its configuration.
// It knows nothing of terminals or clocks: the caller feeds it bytes and the current time and
// sends what it leaves in `out`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_devices.h"
#include "sim/sim_options.h"
#include "sim/wire_log.h"

// Size of the programmer's buffer per bank, and the number of banks it holds.
constexpr uint32_t kSimBankBufferBytes = 0x80000;
constexpr int kSimBufferBanks = 4;
// The largest chip behind the programmer: 1024K words.
constexpr uint32_t kSimChipBytes = 0x200000;

enum class SimState {
    Command,       // assembling a command line
    Silent,        // the silence fault: nothing is answered any more
    RawDownload,   // LB: taking the announced number of raw bytes
    BlockDownload, // LX0: headers, blocks and handshakes from the host
    BlockUpload,   // SX: waiting for the host's answer to a header or a block
    Stream,        // Quorvel-11: taking Intel HEX records (text or binary)
};

struct SimProgrammer {
    SimConfig config;
    WireLog *log = nullptr;
    double firmware = 0;

    // The selected device.
    bool hasDevice = false;
    uint8_t code = 0;
    SimDevice device;
    std::string maker;
    std::string name;
    uint32_t bufferStart = 0;
    int wordOrder = 0; // 0 even byte low, 1 even byte high
    int bank = 0;

    std::vector<uint8_t> chip;   // kSimChipBytes, a word device's words low byte first
    std::vector<uint8_t> buffer; // kSimBufferBanks x kSimBankBufferBytes
    bool chipChanged = false;    // set when the chip changed; the caller clears it after a dump

    std::string out; // bytes to send, in order
    SimState state = SimState::Command;
    double lastActivity = 0;
    double now = 0;    // time of the bytes being handled
    double xonAt = -1; // when the XOFF of a Quorvel-11 stream is lifted; -1: not held
    // Output held back (--busy, --split-reply), in order. The front part goes out once it is
    // `notBefore` (if set) and `gap` after it became the front (when the part before it went).
    // While anything is held, `out` keeps only its first `outKept` bytes (what came before the
    // held output); whatever follows joins the last held part, so that nothing overtakes.
    struct Held {
        std::string bytes;
        double notBefore = -1;
        double gap = 0;
        std::string note; // logged when the part goes out
    };
    std::vector<Held> held;
    double heldSince = 0; // when the front part became the front, or its gap began
    // The front part's gap counts from when the output before it was written to the line
    // (SimSent), not from when it was produced.
    bool heldAwaitsSend = false;
    size_t outKept = 0;
    std::vector<std::pair<std::string, long>> splitSeen; // commands seen so far, by name
    long commandsTaken = 0;
    long receivedBytes = 0;

    // Command line being assembled.
    std::string line;
    bool lineOverflow = false;
    bool binaryNext = false; // Quorvel-11 "RV": the next stream is binary

    // Forced error replies used so far, by command.
    std::vector<std::pair<std::string, long>> forcedUsed;

    // Raw download.
    uint32_t rawRemaining = 0;
    uint32_t rawPosition = 0;

    // Block download.
    uint8_t header[6] = {};
    int headerLength = 0;
    bool inBlock = false;
    int blockLength = 0;
    std::vector<uint8_t> block;
    bool started = false;
    uint32_t address = 0;
    int tries = 0;
    long headersSeen = 0;
    long blocksSeen = 0;
    uint32_t transferred = 0;

    // Block upload.
    uint32_t uploadEnd = 0;
    bool awaitingBlockAnswer = false;
    long headersSent = 0;
    long blocksSent = 0;

    // Quorvel-11 stream.
    char streamCommand = 0; // 'W', 'P' or 'C'
    bool streamBinary = false;
    bool streamDiscard = false; // after an error: skip records until the end record
    uint32_t streamStart = 0;
    uint32_t streamEnd = 0;
    uint32_t segmentBase = 0;
    uint32_t streamSum = 0;
    long streamRecords = 0;
    bool inRecord = false;
    std::string record; // text characters or binary bytes after the ':'
};

// Sets the programmer up from its configuration; loads the chip file when one is named.
// Returns 0 (with `error` set) when the chip file cannot be read.
int SimInit(SimProgrammer &sim, const SimConfig &config, WireLog *log, std::string &error);

// Bytes from the host. `understood` is 0 when the host's line settings do not match the
// programmer's: each byte then arrives as garbage.
void SimReceive(SimProgrammer &sim, const uint8_t *data, size_t size, bool understood, double now);
// Gives up a transfer whose host fell silent for longer than the receive time-out.
void SimTick(SimProgrammer &sim, double now);
// When SimTick next has something to do (monotonic seconds), or a negative value for never.
double SimDeadline(const SimProgrammer &sim);
// Output reached the line: time-outs count from the end of what the programmer sent.
void SimTouch(SimProgrammer &sim, double now);
// Everything taken from `out` so far has been written to the line.
void SimSent(SimProgrammer &sim, double now);

// Writes the chip (the selected device's bytes, or the whole chip without one) to the file.
int SimDumpChip(const SimProgrammer &sim, const std::string &path);

// The check sum the programmer reports: the sum of the bytes, low 16 bits.
uint16_t SimSum16(uint32_t sum);
