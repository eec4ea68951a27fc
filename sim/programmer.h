// The simulated programmer: the host's bytes in, its answers out, with its configuration's faults.
//
// It keeps a chip, a RAM buffer and the transfer state. It knows nothing of terminals or clocks:
// the caller feeds it bytes and the current time and sends what it leaves in `out`.
//
// The firmware is split by concern: programmer.cpp takes bytes and command lines and hands them
// on; buffered_commands (Quorvel-22/33), quorvel11_commands, raw_transfer (LB, BM, SB),
// block_transfer (LX0, SX), record_stream (Quorvel-11 records) and output_pacing (--busy,
// --split-reply) each keep their own state below; chip_cells and reply_text are their common
// ground.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/block_transfer.h"
#include "sim/line_noise.h"
#include "sim/output_pacing.h"
#include "sim/raw_transfer.h"
#include "sim/record_stream.h"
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

// The selected device and the buffer settings that go with it.
struct SimSetup {
    bool hasDevice = false;
    uint8_t code = 0;
    SimDevice device;
    std::string maker;
    std::string name;
    uint32_t bufferStart = 0;
    int wordOrder = 0; // 0 even byte low, 1 even byte high
    int bank = 0;
};

// The command line being assembled, and what the command faults have counted.
struct SimCommandLine {
    std::string text;
    bool overflow = false;
    long commandsTaken = 0;
    std::vector<std::pair<std::string, long>> forcedUsed; // forced error replies used, by command
};

struct SimProgrammer {
    // --babble: once it has begun, what comes next and when.
    bool babbling = false;
    double babbleNext = 0;
    long babbleSeen = 0; // commands of the babble's name taken so far
    SimConfig config;
    WireLog *log = nullptr;
    int firmwareHundredths = 0; // the firmware text read as the program reads it

    SimSetup setup;
    std::vector<uint8_t> chip;   // kSimChipBytes, a word device's words low byte first
    std::vector<uint8_t> buffer; // kSimBufferBanks x kSimBankBufferBytes
    bool chipChanged = false;    // set when the chip changed; the caller clears it after a dump

    std::string out; // bytes to send, in order
    SimState state = SimState::Command;
    double lastActivity = 0;
    double now = 0; // time of the bytes being handled
    long receivedBytes = 0;

    SimCommandLine command;
    SimRawTransfer raw;
    SimBlockTransfer blocks;
    SimStream stream;
    SimPacing pacing;
    SimNoise noise;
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
// Takes the programmer's output (all of `out`) as the host will receive it, line noise included.
std::string SimTakeOutput(SimProgrammer &sim);
// Output reached the line: time-outs count from the end of what the programmer sent.
void SimTouch(SimProgrammer &sim, double now);
// Everything taken from `out` so far has been written to the line.
void SimSent(SimProgrammer &sim, double now);

// Writes the chip (the selected device's bytes, or the whole chip without one) to the file.
int SimDumpChip(const SimProgrammer &sim, const std::string &path);

// The check sum the programmer reports: the sum of the bytes, low 16 bits.
uint16_t SimSum16(uint32_t sum);

namespace qvsim {
// Back to assembling command lines (after a transfer or a stream).
void EnterCommand(SimProgrammer &sim);
// One byte from the host, handled by whatever the programmer is doing; a transfer that ends on a
// byte which is no part of it passes the byte on through this.
void ReceiveByte(SimProgrammer &sim, uint8_t byte);
} // namespace qvsim
