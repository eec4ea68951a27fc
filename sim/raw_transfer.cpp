// LB, BM and SB: the raw forms of the buffer transfers.
#include "sim/raw_transfer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/chip_cells.h"
#include "sim/programmer.h"
#include "sim/reply_text.h"

namespace qvsim {

// A forced end from downloadEnd replaces only a status that starts with "00", so an error status
// goes out unchanged. The test looks at two characters, so the raw form's "00:" with its sum
// counts as success too.
void EndDownload(SimProgrammer &sim, const char *status) {
    EnterCommand(sim);
    const std::string &end = sim.config.downloadEnd;
    if (end.empty() || std::strncmp(status, "00", 2) != 0) {
        Reply(sim, status);
    } else if (end == "silent") {
        LogLine(sim.log, "FAULT", "silent at the end of the download");
        sim.state = SimState::Silent;
    } else {
        LogFormat(sim.log, "FAULT", "download ended with %s", end.c_str());
        Reply(sim, end);
    }
}

void CommandRawDownload(SimProgrammer &sim, const std::string &arg) {
    std::string text = Trim(arg);
    char *end = nullptr;
    unsigned long count = std::strtoul(text.c_str(), &end, 10);
    // The count is decimal, unlike the hexadecimal arguments of BM and SB. Its upper bound is what
    // keeps RawDownloadByte inside the buffer, and its lower bound keeps `remaining` from wrapping
    // there.
    if (text.empty() || *end != '\0' || count == 0 || count > kSimBankBufferBytes) {
        Reply(sim, "20");
        return;
    }
    Reply(sim, "00");
    sim.state = SimState::RawDownload;
    sim.raw.remaining = static_cast<uint32_t>(count);
    sim.raw.position = 0;
    LogFormat(sim.log, "XFER", "raw download of %lu bytes to bank %d", count, sim.setup.bank);
}

// Needs `remaining` to be at least 1 on entry. After a download of 3 bytes, `position` is 3 and
// serves as the length for the sum.
void RawDownloadByte(SimProgrammer &sim, uint8_t byte) {
    BankBuffer(sim)[sim.raw.position++] = byte;
    if (--sim.raw.remaining == 0) {
        LogFormat(sim.log, "XFER", "raw download done, %u bytes", sim.raw.position);
        // The raw form carries no check of its own: the programmer answers with the sum of what
        // it received, so that the host can tell a damaged byte.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < sim.raw.position; ++i)
            sum += BankBuffer(sim)[i];
        EndDownload(sim, Format("00:%04X", SimSum16(sum)).c_str());
    }
}

void CommandMove(SimProgrammer &sim, const std::string &arg) {
    std::vector<uint32_t> args;
    // Both ends are inclusive. Moving 0-F to 10 copies 16 bytes, the last one to 1F. The target's
    // end is computed in 64 bits so that a large third argument cannot wrap past the check.
    if (!ParseHexArgs(arg, args) || args.size() != 3 || args[0] > args[1] ||
        args[1] >= kSimBankBufferBytes ||
        static_cast<uint64_t>(args[2]) + (args[1] - args[0]) >= kSimBankBufferBytes) {
        Reply(sim, "20");
        return;
    }
    uint8_t *b = BankBuffer(sim);
    // The two ranges may overlap, which memcpy does not allow.
    std::memmove(b + args[2], b + args[0], args[1] - args[0] + 1);
    LogFormat(sim.log, "XFER", "buffer move %05X-%05X to %05X", args[0], args[1], args[2]);
    Reply(sim, "00");
}

// `start` and `end` are written only on success, and equal values mean one byte.
bool UploadRange(SimProgrammer &sim, const std::string &arg, uint32_t &start, uint32_t &end) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args) || args.size() != 2 || args[0] > args[1] ||
        args[1] >= kSimBankBufferBytes) {
        Reply(sim, "20");
        return false;
    }
    start = args[0];
    end = args[1];
    return true;
}

void CommandRawUpload(SimProgrammer &sim, const std::string &arg) {
    uint32_t start, end;
    if (!UploadRange(sim, arg, start, end))
        return;
    // The bytes and nothing else, no reply line before or after them.
    LogFormat(sim.log, "XFER", "raw upload %05X-%05X from bank %d", start, end, sim.setup.bank);
    // The explicit length keeps zero bytes in the data, where a plain C string would end.
    Emit(sim,
         std::string(reinterpret_cast<const char *>(BankBuffer(sim) + start), end - start + 1));
}

} // namespace qvsim
