// The Quorvel-22/33 block transfers: LX0 (checked blocks into the buffer) and SX (out of it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SimProgrammer;

// An LX0 download or an SX upload under way (only one at a time).
struct SimBlockTransfer {
    uint8_t header[6] = {}; // download: the header being received
    int headerLength = 0;
    bool inBlock = false;       // download: receiving the block announced by the last header
    int blockLength = 0;        // the current block's data bytes
    std::vector<uint8_t> block; // download: the block being received, check byte last
    bool started = false;       // the first header went through: 'E' and 'F' follow, not 'A'
    uint32_t address = 0;       // buffer address of the current block
    int tries = 0;              // refusals of the current header or block
    uint32_t transferred = 0;
    uint32_t uploadEnd = 0;
    bool awaitingBlockAnswer = false; // upload: the block went, not only its header
    // Fault counters, from the transfer's start.
    long headersSeen = 0;
    long blocksSeen = 0;
    long headersSent = 0;
    long blocksSent = 0;
};

namespace qvsim {

void CommandBlockDownload(SimProgrammer &sim);
void BlockDownloadByte(SimProgrammer &sim, uint8_t byte);
void CommandBlockUpload(SimProgrammer &sim, const std::string &arg);
void UploadAnswer(SimProgrammer &sim, uint8_t byte);

} // namespace qvsim
