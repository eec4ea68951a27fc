// The programmer's replies: bytes from the input arrive on a port (with silences and a port error
// where the input puts them), are read into lines by LinkReadReply and LinkReadLine as the link
// reads them, and every reply parser takes each line. Each line is handed over in a block of
// exactly its length, so that a parser reading past the line's end is caught, not fed the rest of
// an earlier reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <deque>
#include <memory>

#include "devices/setup_replies.h"
#include "fuzz_support.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "link/version_reply.h"

namespace {
// Plays back the input: 0xFE stands for a read that brings nothing, 0xFD for a port error;
// after the last byte every read brings nothing.
class ReplayPort final : public SerialPort {
public:
    std::deque<uint8_t> bytes;
    bool SetLine(const PortLine &) override { return true; }
    bool SetTimeouts(const PortTimeouts &) override { return true; }
    void PurgeReceive() override {}
    int ClearErrors() override { return 0; }
    long Write(const uint8_t *, std::size_t size) override { return static_cast<long>(size); }
    PortRead ReadByte(uint8_t &byte) override {
        if (bytes.empty())
            return PortRead::Nothing;
        byte = bytes.front();
        bytes.pop_front();
        if (byte == 0xFE)
            return PortRead::Nothing;
        if (byte == 0xFD)
            return PortRead::Error;
        return PortRead::Byte;
    }
};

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
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzUi ui;
    static bool once = [] {
        SetUi(&ui);
        AttachLinkPort(std::make_unique<ReplayPort>());
        // Two silent reads in a row end a reply that never comes.
        SetReplyWaitLimit(100);
        return true;
    }();
    (void)once;
    ReplayPort *port = static_cast<ReplayPort *>(LinkPort());
    FuzzedDataProvider in(data, size);
    std::size_t lineBuffer = in.ConsumeIntegralInRange<std::size_t>(0, 120);
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    port->bytes.assign(bytes.begin(), bytes.end());
    std::vector<char> buffer(lineBuffer == 0 ? 1 : lineBuffer);
    // Alternately as a reply and as a line, until the input is used up.
    for (int turn = 0; !port->bytes.empty(); ++turn) {
        if (turn % 2 == 0) {
            ReplyComplete = 0;
            LinkReadReply(nullptr);
            FUZZ_CHECK(ReplyComplete == 1);
            FUZZ_CHECK(std::memchr(ReplyBuffer, '\0', sizeof ReplyBuffer) != nullptr);
            ParseEverywhere(ReplyBuffer);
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
    return 0;
}
