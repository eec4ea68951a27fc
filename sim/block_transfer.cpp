// LX0 and SX: the block forms of the buffer transfers, with their handshakes and NAK faults.
#include "sim/block_transfer.h"

#include <algorithm>
#include <cstring>

#include "sim/chip_cells.h"
#include "sim/programmer.h"
#include "sim/raw_transfer.h"
#include "sim/reply_text.h"

namespace qvsim {
namespace {

// --- download ------------------------------------------------------------------------------------

void FinishDownload(SimProgrammer &sim, const char *status) {
    EnterCommand(sim);
    Reply(sim, status);
}

// Answers 'S' or 'P'; the fifth refusal of the same header or block ends the transfer, as the
// host then stops sending it and reads the final reply.
void Refuse(SimProgrammer &sim, char answer, const char *what) {
    // The single-byte answer goes out before any final status. An accepted header or block sets
    // tries back to 0, so only refusals in a row add up to five.
    EmitByte(sim, static_cast<uint8_t>(answer));
    ++sim.blocks.tries;
    LogFormat(sim.log, "XFER", "%s refused with %c (%d)", what, answer, sim.blocks.tries);
    if (sim.blocks.tries >= 5)
        FinishDownload(sim, answer == 'S' ? "30" : "20");
}

// Ends the transfer at once, without the five tries a refusal allows: '3' answers the header or
// block, then the status follows as the final reply.
void StopDownload(SimProgrammer &sim, const char *status, const char *why) {
    EmitByte(sim, '3');
    LogFormat(sim.log, "XFER", "download stopped with '3': %s", why);
    FinishDownload(sim, status);
}

// Judges a complete six-byte header: kind, three address bytes, data length, and a check that is
// the low byte of the sum of the first five. Only an accepted header switches reception over to
// block bytes.
void DownloadHeader(SimProgrammer &sim) {
    SimBlockTransfer &t = sim.blocks;
    const uint8_t *h = t.header;
    ++t.headersSeen;
    uint8_t check = static_cast<uint8_t>(h[0] + h[1] + h[2] + h[3] + h[4]);
    LogFormat(sim.log, "XFER", "header %c %02X%02X%02X len=%u check=%s",
              (h[0] >= 0x20 && h[0] < 0x7F) ? h[0] : '?', h[1], h[2], h[3], h[4],
              check == h[5] ? "ok" : "bad");
    // Repeated headers count as well, so headerNakFrom = 2 with headerNakCount = 3 refuses the
    // second, third and fourth headers received. This comes before the check, so even a good
    // header is refused.
    if (sim.config.headerNak != 0 && t.headersSeen >= sim.config.headerNakFrom &&
        t.headersSeen < sim.config.headerNakFrom + sim.config.headerNakCount) {
        LogFormat(sim.log, "FAULT", "download header %ld answered %c", t.headersSeen,
                  sim.config.headerNak);
        Refuse(sim, sim.config.headerNak, "header");
        return;
    }
    if (check != h[5]) {
        Refuse(sim, 'S', "header");
        return;
    }
    int length = h[4];
    // 'A' carries a binary address, high byte first: 01 23 45 gives 0x12345. It is valid only as
    // the first header, while 'E' and 'F' need one before them and carry fixed characters in place
    // of an address.
    if (h[0] == 'A' && !t.started) {
        t.address = (static_cast<uint32_t>(h[1]) << 16) | (h[2] << 8) | h[3];
    } else if (h[0] == 'E' && t.started && h[1] == '0' && h[2] == '0' && h[3] == '0') {
        // a following block continues where the last one ended
    } else if (h[0] == 'F' && t.started && h[1] == 'E' && h[2] == 'N' && h[3] == 'D' &&
               length == 0) {
        EmitByte(sim, 'G');
        LogFormat(sim.log, "XFER", "block download done, %u bytes", t.transferred);
        EndDownload(sim, "00");
        return;
    } else {
        Refuse(sim, 'P', "header");
        return;
    }
    // Testing the announced length here keeps the later copy into the bank buffer within bounds. A
    // block that ends exactly at the buffer's end is accepted.
    if (t.address + static_cast<uint32_t>(length) > kSimBankBufferBytes) {
        StopDownload(sim, "13", "past the end of the buffer");
        return;
    }
    t.started = true;
    t.tries = 0;
    t.blockLength = length;
    t.block.clear();
    t.inBlock = true;
    EmitByte(sim, 'G');
}

// Runs once the data and its check byte are in. Until a block is accepted inBlock stays true, so
// after a refusal the host resends the block alone, without its header.
void DownloadBlock(SimProgrammer &sim) {
    SimBlockTransfer &t = sim.blocks;
    ++t.blocksSeen;
    uint8_t sum = 0;
    for (int i = 0; i < t.blockLength; ++i)
        sum = static_cast<uint8_t>(sum + t.block[i]);
    bool good = sum == t.block[t.blockLength];
    LogFormat(sim.log, "XFER", "block len=%d at %05X check=%s", t.blockLength, t.address,
              good ? "ok" : "bad");
    // blocksSeen is already at least 1 here, so a stopAtBlock of 0 never stops a download. The
    // stop takes precedence over a configured refusal of the same block.
    if (t.blocksSeen == sim.config.stopAtBlock) {
        LogFormat(sim.log, "FAULT", "download stopped at block %ld", t.blocksSeen);
        StopDownload(sim, "34", "cancelled");
        return;
    }
    if (sim.config.blockNak != 0 && t.blocksSeen >= sim.config.blockNakFrom &&
        t.blocksSeen < sim.config.blockNakFrom + sim.config.blockNakCount) {
        LogFormat(sim.log, "FAULT", "download block %ld answered %c", t.blocksSeen,
                  sim.config.blockNak);
        // The refused bytes have to go before the resend: BlockDownloadByte waits for an exact
        // size, which a block appended to the old one would already have passed.
        t.block.clear();
        Refuse(sim, sim.config.blockNak, "block");
        return;
    }
    if (!good) {
        t.block.clear();
        Refuse(sim, 'S', "block");
        return;
    }
    // The buffer changes only after the check has passed, and the address moves on with it, which
    // is where a following 'E' header continues.
    std::memcpy(BankBuffer(sim) + t.address, t.block.data(), t.blockLength);
    t.address += t.blockLength;
    t.transferred += t.blockLength;
    t.tries = 0;
    t.inBlock = false;
    EmitByte(sim, 'G');
}

// --- upload --------------------------------------------------------------------------------------

void SendUploadHeader(SimProgrammer &sim) {
    SimBlockTransfer &t = sim.blocks;
    // uploadEnd is inclusive, hence the + 1. The length must fit one header byte, so 512 bytes go
    // out as blocks of 255, 255 and 2.
    uint32_t left = t.uploadEnd - t.address + 1;
    t.blockLength = static_cast<int>(std::min<uint32_t>(left, 255));
    uint8_t h[6];
    // started is set when the first block is accepted, not when its header is sent, so a repeated
    // first header is still an 'A' with the address.
    if (!t.started) {
        h[0] = 'A';
        h[1] = static_cast<uint8_t>(t.address >> 16);
        h[2] = static_cast<uint8_t>(t.address >> 8);
        h[3] = static_cast<uint8_t>(t.address);
    } else {
        h[0] = 'E';
        h[1] = h[2] = h[3] = '0';
    }
    h[4] = static_cast<uint8_t>(t.blockLength);
    // The sum wraps at a byte: 'E', three '0' and length 255 add up to 0x1D4, so the check is
    // 0xD4.
    h[5] = static_cast<uint8_t>(h[0] + h[1] + h[2] + h[3] + h[4]);
    ++t.headersSent;
    // Resent headers count too, so the fault passes after badUploadHeaders sendings. Only the
    // check byte is spoilt, and the header is built afresh each time.
    if (t.headersSent >= sim.config.badUploadHeaderFrom &&
        t.headersSent < sim.config.badUploadHeaderFrom + sim.config.badUploadHeaders) {
        h[5] = static_cast<uint8_t>(h[5] + 1);
        LogFormat(sim.log, "FAULT", "upload header %ld sent with a wrong check", t.headersSent);
    }
    LogFormat(sim.log, "XFER", "upload header %c addr=%05X len=%d", h[0], t.address, t.blockLength);
    Emit(sim, std::string(reinterpret_cast<char *>(h), 6));
    t.awaitingBlockAnswer = false;
}

// Sends the data at the current address with its byte sum behind it. The address moves only when
// the host answers 'G', so calling this again repeats the same block.
void SendUploadBlock(SimProgrammer &sim) {
    SimBlockTransfer &t = sim.blocks;
    const uint8_t *b = BankBuffer(sim) + t.address;
    uint8_t check = 0;
    for (int i = 0; i < t.blockLength; ++i)
        check = static_cast<uint8_t>(check + b[i]);
    ++t.blocksSent;
    if (t.blocksSent >= sim.config.badUploadCheckFrom &&
        t.blocksSent < sim.config.badUploadCheckFrom + sim.config.badUploadChecks) {
        check = static_cast<uint8_t>(check + 1);
        LogFormat(sim.log, "FAULT", "upload block %ld sent with a wrong check", t.blocksSent);
    }
    Emit(sim, std::string(reinterpret_cast<const char *>(b), t.blockLength));
    EmitByte(sim, check);
    t.awaitingBlockAnswer = true;
}

// Any byte that is no answer ends the upload and is taken as the start of a command.
void AbandonUpload(SimProgrammer &sim, uint8_t byte) {
    LogFormat(sim.log, "XFER", "upload abandoned at %05X by byte %02X", sim.blocks.address, byte);
    // The upload has to be left first, or the byte would be read as one more answer to it.
    EnterCommand(sim);
    ReceiveByte(sim, byte);
}

} // namespace

void CommandBlockDownload(SimProgrammer &sim) {
    Reply(sim, "00");
    sim.state = SimState::BlockDownload;
    SimBlockTransfer &t = sim.blocks;
    // The address and the block bytes need no reset: the first accepted header must be an 'A',
    // which sets the address, and each accepted header empties the block.
    t.headerLength = 0;
    t.inBlock = false;
    t.started = false;
    t.tries = 0;
    t.headersSeen = 0;
    t.blocksSeen = 0;
    t.transferred = 0;
    LogFormat(sim.log, "XFER", "block download to bank %d", sim.setup.bank);
}

void BlockDownloadByte(SimProgrammer &sim, uint8_t byte) {
    SimBlockTransfer &t = sim.blocks;
    if (t.inBlock) {
        t.block.push_back(byte);
        // One more than the announced length, for the check byte. A length of 0 still brings one
        // byte, which must be 0.
        if (static_cast<int>(t.block.size()) == t.blockLength + 1)
            DownloadBlock(sim);
        return;
    }
    t.header[t.headerLength++] = byte;
    if (t.headerLength == 6) {
        // Reset before the header is judged, so that the next header starts at index 0 whatever
        // the outcome.
        t.headerLength = 0;
        DownloadHeader(sim);
    }
}

void CommandBlockUpload(SimProgrammer &sim, const std::string &arg) {
    uint32_t start, end;
    if (!UploadRange(sim, arg, start, end))
        return;
    LogFormat(sim.log, "XFER", "block upload %05X-%05X from bank %d", start, end, sim.setup.bank);
    sim.state = SimState::BlockUpload;
    SimBlockTransfer &t = sim.blocks;
    t.address = start;
    t.uploadEnd = end;
    t.started = false;
    t.tries = 0;
    t.headersSent = 0;
    t.blocksSent = 0;
    SendUploadHeader(sim);
}

// One host byte drives each step: 'G' on a header releases its block, and 'G' on a block brings
// the next header or the end. 'C' gives up in either phase.
void UploadAnswer(SimProgrammer &sim, uint8_t byte) {
    SimBlockTransfer &t = sim.blocks;
    if (byte == 'C') {
        LogFormat(sim.log, "XFER", "upload given up by the host at %05X", t.address);
        EnterCommand(sim);
        return;
    }
    if (!t.awaitingBlockAnswer) {
        if (byte == 'G') {
            t.tries = 0;
            SendUploadBlock(sim);
        } else if (byte == 'S' || byte == 'P') {
            ++t.tries;
            LogFormat(sim.log, "XFER", "upload header refused with %c (%d)", byte, t.tries);
            SendUploadHeader(sim);
        } else {
            AbandonUpload(sim, byte);
        }
        return;
    }
    // 'S' is the only refusal known for a block; a 'P', which repeats a header, here abandons the
    // upload.
    if (byte == 'G') {
        t.tries = 0;
        t.started = true;
        t.address += t.blockLength;
        // After the last block the address is uploadEnd + 1. The end header's check follows the
        // usual rule: 'F', 'E', 'N' and 'D' add up to 0x11D, so 0x1D.
        if (t.address > t.uploadEnd) {
            static const uint8_t end[6] = {'F', 'E', 'N', 'D', 0x00, 0x1D};
            Emit(sim, std::string(reinterpret_cast<const char *>(end), 6));
            LogLine(sim.log, "XFER", "block upload done, end header sent");
            EnterCommand(sim);
        } else {
            SendUploadHeader(sim);
        }
    } else if (byte == 'S') {
        ++t.tries;
        LogFormat(sim.log, "XFER", "upload block refused with S (%d)", t.tries);
        if (t.tries >= 5) {
            LogLine(sim.log, "XFER", "upload given up after five refusals");
            EnterCommand(sim);
        } else {
            SendUploadBlock(sim);
        }
    } else {
        AbandonUpload(sim, byte);
    }
}

} // namespace qvsim
