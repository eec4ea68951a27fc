// Raw and block uploads from the programmer's buffer.
#include "operations/banks/buffer_upload.h"

#include <algorithm>
#include <cstdio>

#include "buffer/image_buffer.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "operations/banks/block_header.h"
#include "operations/frame/cancel_request.h"
#include "operations/frame/operation.h"
#include "operations/frame/transfer_layout.h"
#include "operations/frame/transfer_progress.h"
#include "operations/frame/transfer_wait.h"

namespace {
bool SendUploadCommand(WindowRef owner, const char *name, uint32_t programmerFirst,
                       uint32_t programmerLast) {
    char command[40];
    std::snprintf(command, sizeof command, "%s%X,%X\r\n", name,
                  static_cast<unsigned>(programmerFirst), static_cast<unsigned>(programmerLast));
    return LinkSendText(owner, command) != 0;
}

// One byte of a block upload. The programmer sends a header or block without a pause, but only
// once our answer to the one before has reached it: its first byte comes a round trip after that
// answer, through the programmer's turnaround and a USB adapter's latency in both directions, and
// later still on a busy PC. One read time-out is too short for that, so each byte gets the bound
// of a download's handshake. A failed read is reported; silence for that long is not.
bool ReadBlockByte(uint8_t &byte) {
    PortRead result = ReadByteWithin(byte, HandshakeWaitLimit());
    if (result == PortRead::Error)
        ReportPortFailure(UploadPortErrorMessage);
    return result == PortRead::Byte;
}

// The programmer follows the last block's 'G' with its end header at once. Left unread, its bytes
// can arrive after the next command's purge and stand in front of that command's reply, which is
// then no reply; so they are taken here. A programmer that sends none costs this one wait.
void TakeEndHeader() {
    constexpr long EndHeaderWaitMs = 1000;
    for (int i = 0; i < 6; ++i) {
        uint8_t byte = 0;
        if (ReadByteWithin(byte, EndHeaderWaitMs) != PortRead::Byte)
            return;
    }
}
} // namespace

int UploadBinary(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                 uint32_t imageStart, int layout, uint8_t *destination) {
    TransferProgress progress(owner);
    const uint32_t n = BeginTransfer(progress, programmerFirst, programmerLast, imageStart, layout);
    if (n == 0 || !SendUploadCommand(owner, "SB", programmerFirst, programmerLast))
        return 0;
    uint32_t offset = FirstLayoutOffset(layout);
    while (offset < n) {
        uint8_t byte = 0;
        if (ReadByteWithin(byte, HandshakeWaitLimit()) != PortRead::Byte) {
            LinkClearErrors();
            return 0;
        }
        destination[imageStart + offset] = byte;
        offset = NextLayoutOffset(layout, offset);
        progress.ShowDone(std::min(offset, n), n);
    }
    return 1;
}

int UploadBlocks(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                 uint32_t imageStart, int layout, uint8_t *destination) {
    TransferProgress progress(owner);
    const uint32_t n = BeginTransfer(progress, programmerFirst, programmerLast, imageStart, layout);
    if (n == 0 || !SendUploadCommand(owner, "SX", programmerFirst, programmerLast))
        return 0;
    uint32_t offset = FirstLayoutOffset(layout);
    while (offset < n) {
        int retries = 0;
        uint8_t answer = 0;
        int length = 0;
        for (;;) {
            uint8_t header[6];
            for (uint8_t &byte : header)
                if (!ReadBlockByte(byte))
                    return 0;
            uint8_t verdict = UploadHeaderAnswer(header);
            if (verdict == 0) {
                // An end header while bytes are still expected: the programmer has less than was
                // asked for. Saying so ends the upload on both sides at once.
                LinkSendByte(HandshakeCancel);
                return 0;
            }
            answer = verdict;
            if (answer != HandshakeGo)
                ++retries;
            else
                length = header[4];
            if (retries >= BlockSendsMax)
                answer = HandshakeCancel;
            if (!LinkSendByte(answer) || answer == HandshakeCancel)
                return 0;
            if (answer == HandshakeGo)
                break;
        }
        const uint32_t blockStart = offset;
        // A block whose check keeps failing is given up as a header is: a line that garbles
        // the same block five times will not carry it.
        for (int reads = 1;; ++reads) {
            uint8_t sum = 0;
            for (int i = 0; i < length; ++i) {
                uint8_t byte = 0;
                if (!ReadBlockByte(byte))
                    return 0;
                // Bytes past the span (a block longer than what is left) are not stored.
                if (offset < n)
                    destination[imageStart + offset] = byte;
                offset = NextLayoutOffset(layout, offset);
                sum = static_cast<uint8_t>(sum + byte);
            }
            uint8_t check = 0;
            if (!ReadBlockByte(check))
                return 0;
            if (check == sum)
                break;
            if (reads >= BlockSendsMax) {
                LinkSendByte(HandshakeCancel);
                return 0;
            }
            if (!LinkSendByte(HandshakeSumWrong))
                return 0;
            offset = blockStart;
        }
        progress.ShowDone(std::min(offset, n), n);
        // A stop asked for is answered here, after a whole block has been taken and checked:
        // the programmer ends the upload on Cancel as it does on a give-up, and waits for the
        // next command.
        if (offset < n && CancelRequested()) {
            LinkSendByte(HandshakeCancel);
            NoteCancelHonoured(offset);
            return 0;
        }
        if (!LinkSendByte(HandshakeGo))
            return 0;
    }
    TakeEndHeader();
    return 1;
}
