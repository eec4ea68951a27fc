// The raw buffer transfers of the Quorvel-22/33: LB into the buffer, BM inside it, SB out of it.
#pragma once
#include <cstdint>
#include <string>

struct SimProgrammer;

// An LB download under way.
struct SimRawTransfer {
    uint32_t remaining = 0;
    uint32_t position = 0;
};

namespace qvsim {

void CommandRawDownload(SimProgrammer &sim, const std::string &arg);
void RawDownloadByte(SimProgrammer &sim, uint8_t byte);
// The reply that ends a download, raw or block: `status`, or what --download-end makes of it.
void EndDownload(SimProgrammer &sim, const char *status);
void CommandMove(SimProgrammer &sim, const std::string &arg);
void CommandRawUpload(SimProgrammer &sim, const std::string &arg);
// Parses the "p,e" of an upload; replies "20" and returns false when it is not a buffer range.
bool UploadRange(SimProgrammer &sim, const std::string &arg, uint32_t &start, uint32_t &end);

} // namespace qvsim
