// The programmer's replies: bytes from the input arrive on a port (with silences and a port error
// where the input puts them), are read into lines by LinkReadReply and LinkReadLine as the link
// reads them, and every reply parser takes each line. Each line is handed over in a block of
// exactly its length, so that a parser reading past the line's end is caught, not fed the rest of
// an earlier reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include <memory>

#include "devices/setup_replies.h"
#include "fuzz_support.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "link/version_reply.h"
#include "operations/checks/blank_check.h"
#include "operations/banks/block_header.h"
#include "operations/quorvel11/hex_record.h"
#include "operations/frame/programmer_errors.h"
#include "operations/quorvel11/record_stream.h"
#include "operations/frame/reply_fields.h"

namespace {

// The operations' parsers of one line. Each gets its own copy of exactly the line's length where
// it writes into the line or reads a fixed count of bytes.
void ParseAsOperationReply(const char *l, std::size_t length) {
    (void)ReplyCodeOk(l);
    ReplyLine copy = CopyReply(l);
    FUZZ_CHECK(std::memchr(copy.text, '\0', sizeof copy.text) != nullptr);
    (void)ReplyHasAt(copy, 3, "OK");
    (void)ReplyHasAt(copy, 200, "NG");
    ProgrammerErrorFields fields;
    (void)ProgrammerErrorText(l, &fields);
    (void)StreamErrorText(l, &fields);
    (void)ParseQuorvel11BlankReply(l);
    (void)ParseBankBlankReply(l, 0);
    (void)ParseBankBlankReply(l, 1);
    if (length >= 6) {
        std::unique_ptr<uint8_t[]> header(new uint8_t[6]);
        std::memcpy(header.get(), l, 6);
        uint8_t answer = UploadHeaderAnswer(header.get());
        FUZZ_CHECK(answer == 0 || answer == HandshakeGo || answer == HandshakeSumWrong ||
                   answer == HandshakeHeaderWrong);
    }
    std::unique_ptr<char[]> record(new char[length + 1]);
    std::memcpy(record.get(), l, length + 1);
    uint32_t address = 0;
    int parsed = ParseHexRecord(record.get(), address);
    if (parsed != 0)
        FUZZ_CHECK(address <= 0xFFFF && (parsed & 0xFF) <= 0xFF);
}

// The Quorvel-11 record streams over a range taken from the input's first bytes: every text record
// parses back to the image bytes of its addresses, every binary record has its frame and a zero
// sum, and the records cover the range exactly once, in order. Once per input, not per line: the
// stream depends on four bytes only, and checking it for every line cost more than all the parsers.
void CheckRecordStream(const std::vector<uint8_t> &input) {
    if (input.size() < 4)
        return;
    const auto u = [&input](std::size_t i) { return input[i]; };
    const uint32_t start = u(0) | u(1) << 8 | (u(2) & 1u) << 16;
    const uint32_t end = start + u(3) * 3u;
    const bool binary = (u(2) & 2) != 0;
    const uint32_t bufferStart = (u(2) >> 2) * 0x1000u;
    if (!StreamRangeFits(start, end, bufferStart))
        return;
    RecordStream stream(ImageBuffer, bufferStart, start, end, binary);
    StreamPiece piece;
    uint32_t segment = 0, next = start;
    bool ended = false;
    while (stream.Next(piece)) {
        FUZZ_CHECK(!ended);
        std::string bytes = piece.bytes;
        int type = 0, count = 0;
        uint32_t address = 0;
        std::vector<uint8_t> data;
        if (binary) {
            FUZZ_CHECK(bytes.size() >= 8 && bytes[0] == ':');
            const auto b = [&bytes](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
            count = b(1);
            FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(count) + 8);
            uint8_t sum = 0;
            for (std::size_t i = 1; i < bytes.size() - 2; ++i)
                sum = static_cast<uint8_t>(sum + b(i));
            FUZZ_CHECK(sum == 0);
            address = static_cast<uint32_t>(b(2)) << 8 | b(3);
            type = b(4);
            data.assign(bytes.begin() + 5, bytes.begin() + 5 + count);
        } else {
            int parsed = ParseHexRecord(bytes.data(), address);
            FUZZ_CHECK(parsed != 0);
            type = parsed >> 8;
            count = parsed & 0xFF;
            data.assign(bytes.begin(), bytes.begin() + count);
        }
        if (type == RecordSegment) {
            FUZZ_CHECK(count == 2);
            segment = 16u * (data[0] * 256u + data[1]);
        } else if (type == RecordEnd) {
            ended = true;
        } else {
            FUZZ_CHECK(type == RecordData && count > 0 && count <= RecordDataMax);
            FUZZ_CHECK(segment + address == next);
            for (int i = 0; i < count; ++i)
                FUZZ_CHECK(data[i] == ImageBuffer[bufferStart + (next + i - start)]);
            next += static_cast<uint32_t>(count);
        }
    }
    FUZZ_CHECK(ended && next == end + 1);
}

void ParseEverywhere(const char *received) {
    std::size_t length = std::strlen(received);
    std::unique_ptr<char[]> line(new char[length + 1]);
    std::memcpy(line.get(), received, length + 1);
    const char *l = line.get();
    for (int model : {0, 11, 22, 33})
        (void)IsAttentionReply(model, l);
    std::string version;
    if (ParseVersionLine(l, version))
        (void)VersionHundredths(version);
    (void)ModelFromModelReply(l);
    std::string version11;
    if (ParseVersionLine11(l, version11))
        (void)VersionHundredths(version11);
    (void)IsVersionEndLine11(l);
    (void)VersionHundredths(l);
    (void)ParseDeviceSetupReply(l);
    (void)ParseQuorvel11SetupReply(l);
    RememberedDevice device = ParseRememberedDevice(l);
    if (device.deviceType)
        FUZZ_CHECK(*device.deviceType == "EP" || *device.deviceType == "EE" ||
                   *device.deviceType == "FE");
    (void)ParseRememberedLastAddress(l);
    (void)ParseRememberedBufferSetting(l);
    ParseAsOperationReply(l, length);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static RecordingUi ui;
    static bool once = [] {
        SetUi(&ui);
        // The record streams read the image: a pattern, so that a byte from the wrong place shows.
        UseFuzzImage();
        for (uint32_t i = 0; i < 0x40000; ++i)
            ImageBuffer[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        AttachLinkPort(std::make_unique<ScriptedPort>());
        // Two silent reads in a row end a reply that never comes.
        SetReplyWaitLimit(100);
        return true;
    }();
    (void)once;
    ui.Clear();
    ScriptedPort *port = static_cast<ScriptedPort *>(LinkPort());
    FuzzedDataProvider in(data, size);
    std::size_t lineBuffer = in.ConsumeIntegralInRange<std::size_t>(0, 120);
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    port->bytes.assign(bytes.begin(), bytes.end());
    CheckRecordStream(bytes);
    std::vector<char> buffer(lineBuffer == 0 ? 1 : lineBuffer);
    // Alternately as a reply and as a line, until the input is used up.
    for (int turn = 0; !port->bytes.empty(); ++turn) {
        if (turn % 2 == 0) {
            const Reply reply = LinkReadReply(nullptr);
            FUZZ_CHECK(ReplyComplete == 1);
            FUZZ_CHECK(std::memchr(ReplyBuffer, '\0', sizeof ReplyBuffer) != nullptr);
            // The value and the globals the programmer logic reads tell the same reply, every
            // byte of it (a NUL included), with the NUL after it.
            FUZZ_CHECK(reply.text.size() < sizeof ReplyBuffer);
            FUZZ_CHECK(std::memcmp(reply.text.data(), ReplyBuffer, reply.text.size()) == 0);
            FUZZ_CHECK(ReplyBuffer[reply.text.size()] == '\0');
            FUZZ_CHECK(reply.Complete() == (ReplyFailed == 0));
            FUZZ_CHECK(reply.Status() == ReplyStatus(ReplyBuffer));
            ParseEverywhere(reply.text.c_str());
        } else {
            int whole = LinkReadLine(nullptr, buffer.data(), lineBuffer);
            if (lineBuffer >= 2) {
                FUZZ_CHECK(std::memchr(buffer.data(), '\0', lineBuffer) != nullptr);
                ParseEverywhere(buffer.data());
            } else {
                FUZZ_CHECK(whole == 0);
            }
        }
    }
    // What this input recorded goes with it: an input that leaves more allocations than it frees
    // makes libFuzzer look for a leak, a scan of the whole heap with the 8 MiB image.
    ui.Clear();
    return 0;
}
