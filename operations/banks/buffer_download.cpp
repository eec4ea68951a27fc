// Raw and block downloads into the programmer's buffer.
#include "operations/banks/buffer_download.h"

#include <algorithm>
#include <cstdio>

#include "buffer/image_buffer.h"
#include "link/line_exchange.h"
#include "operations/banks/block_header.h"
#include "operations/frame/programmer_errors.h"
#include "operations/frame/reply_fields.h"
#include "operations/frame/transfer_layout.h"
#include "operations/frame/transfer_progress.h"
#include "operations/frame/transfer_wait.h"

BankDownloadState BankDownloads;

namespace {
std::string &ClosingFailure = BankDownloads.closingFailure;
std::optional<uint16_t> &ClosingSum = BankDownloads.closingSum;

// The programmer answers every line of a download at once: the command, the end of the data, the
// move. This much silence there means it has stopped, and the worker says so in its one box; the
// long wait of LinkReadReply is for commands that work on the chip.
long DownloadReplyLimit() {
    return HandshakeWaitLimit();
}

// Reads the line that closes a transfer; remembers the programmer's error report, if that is what
// came, for the worker's box.
int ReadClosingReply(WindowRef owner) {
    const Reply reply = LinkReadReplyWithin(owner, DownloadReplyLimit());
    if (reply.Complete() && ReplyCodeOk(reply.text.c_str())) {
        ClosingSum = ReplyCheckSum(reply.text.c_str());
        return 1;
    }
    if (reply.Complete())
        ClosingFailure = ProgrammerErrorText(reply.text.c_str());
    return 0;
}

// Sends `bytes` and reads the programmer's answer, again while it asks for the same bytes with
// 'S' or 'P', BlockSendsMax times in all. Returns the last answer (an 'S' or 'P' then means the
// programmer gave up on it), or -1 when the write or the read failed.
int SendUntilTaken(const uint8_t *bytes, std::size_t size) {
    for (int sends = 1;; ++sends) {
        if (!WriteRaw(bytes, size)) {
            LinkClearErrors();
            return -1;
        }
        uint8_t answer = 0;
        if (ReadByteWithin(answer, HandshakeWaitLimit()) != PortRead::Byte)
            return -1;
        bool again = answer == HandshakeSumWrong || answer == HandshakeHeaderWrong;
        if (!again || sends == BlockSendsMax)
            return answer;
    }
}

// Sends the download command and reads its first reply. A reply without a success code gives the
// operation mutex up at once: the transfer is over before it began.
bool OpenDownload(WindowRef owner, const char *command) {
    if (!LinkSendText(owner, command))
        return false;
    if (ReadReplyOkWithin(owner, DownloadReplyLimit()))
        return true;
    Ui().UnlockOperation();
    return false;
}

// The programmer stopped the transfer with '3': its reply line follows and says nothing more.
int Stopped(WindowRef owner) {
    LinkReadReplyWithin(owner, DownloadReplyLimit());
    return 0;
}
} // namespace

int LoadBinary(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
               uint32_t imageStart, int layout, const uint8_t *source) {
    ClosingFailure.clear();
    ClosingSum.reset();
    TransferProgress progress(owner);
    const uint32_t n = BeginTransfer(progress, programmerFirst, programmerLast, imageStart, layout);
    if (n == 0)
        return 0;
    const uint32_t count = programmerLast - programmerFirst + 1;
    char command[24];
    std::snprintf(command, sizeof command, "LB%u\r\n", static_cast<unsigned>(count));
    if (!OpenDownload(owner, command))
        return 0;
    uint8_t chunk[RawChunkMax];
    uint32_t offset = FirstLayoutOffset(layout);
    while (offset < n) {
        std::size_t size = 0;
        while (size < RawChunkMax && offset < n) {
            chunk[size++] = source[imageStart + offset];
            offset = NextLayoutOffset(layout, offset);
        }
        progress.ShowDone(std::min(offset, n), n);
        if (!WriteRaw(chunk, size)) {
            LinkClearErrors();
            return 0;
        }
    }
    // The silence is counted from the last byte's leaving, not from its queueing.
    LinkDrainTransmit();
    int result = ReadClosingReply(owner);
    if (result && programmerFirst != 0) {
        Ui().SetProgressSecondLine("Data Processing Now");
        Ui().RequestRepaint(owner);
        return MoveBuffer(owner, count, programmerFirst);
    }
    return result;
}

int MoveBuffer(WindowRef owner, uint32_t count, uint32_t destination) {
    if (destination == 0)
        return 1;
    char command[40];
    std::snprintf(command, sizeof command, "BM0,%X,%X\r\n", static_cast<unsigned>(count - 1),
                  static_cast<unsigned>(destination));
    if (!LinkSendText(owner, command))
        return 0;
    const Reply reply = LinkReadReplyWithin(owner, DownloadReplyLimit());
    if (!reply.Complete())
        return 0;
    // Only the very text "00" confirms the move; any other line is the programmer's error report.
    if (reply.text.compare(0, 2, "00") == 0)
        return 1;
    ClosingFailure = ProgrammerErrorText(reply.text.c_str());
    return 0;
}

int LoadBlocks(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
               uint32_t imageStart, int layout, const uint8_t *source) {
    ClosingFailure.clear();
    ClosingSum.reset();
    TransferProgress progress(owner);
    const uint32_t n = BeginTransfer(progress, programmerFirst, programmerLast, imageStart, layout);
    if (n == 0 || !OpenDownload(owner, "LX0\r\n"))
        return 0;
    uint32_t offset = FirstLayoutOffset(layout);
    bool first = true;
    bool endNext = false;
    uint8_t header[6];
    uint8_t block[BlockDataMax + 1];
    for (;;) {
        const bool isEnd = endNext;
        int length = 0;
        if (isEnd) {
            MakeEndHeader(header);
        } else {
            // A span used up by exactly a full block is noticed only when the next block is
            // filled: that one goes out empty, and the end header follows it.
            while (length < BlockDataMax) {
                if (offset >= n) {
                    endNext = true;
                    break;
                }
                block[length++] = source[imageStart + offset];
                offset = NextLayoutOffset(layout, offset);
            }
            block[length] = ByteSum(block, static_cast<std::size_t>(length));
            if (first)
                MakeFirstHeader(header, programmerFirst, static_cast<uint8_t>(length));
            else
                MakeNextHeader(header, static_cast<uint8_t>(length));
            first = false;
        }
        int answer = SendUntilTaken(header, sizeof header);
        if (answer < 0)
            return 0;
        if (answer == HandshakeStop)
            return Stopped(owner);
        if (answer != HandshakeGo || isEnd)
            break;
        answer = SendUntilTaken(block, static_cast<std::size_t>(length) + 1);
        if (answer < 0)
            return 0;
        if (answer == HandshakeStop)
            return Stopped(owner);
        if (answer != HandshakeGo)
            break;
        progress.ShowDone(std::min(offset, n), n);
    }
    return ReadClosingReply(owner);
}

std::string DownloadFailureText() {
    return ClosingFailure;
}

std::optional<uint16_t> DownloadReplySum() {
    return ClosingSum;
}
