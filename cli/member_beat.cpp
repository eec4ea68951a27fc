// Signs of life of a gang member, written as its port moves bytes.
#include "cli/member_beat.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "link/connection.h"
#include "platform/port.h"

namespace {
class BeatingPort final : public SerialPort {
public:
    explicit BeatingPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

    bool SetLine(const PortLine &line) override { return port_->SetLine(line); }
    bool SetTimeouts(const PortTimeouts &timeouts) override { return port_->SetTimeouts(timeouts); }
    void PurgeReceive() override { port_->PurgeReceive(); }
    int ClearErrors() override { return port_->ClearErrors(); }
    // The host writes only once the programmer has answered what came before (a reply, a
    // handshake, a block): a write is progress.
    long Write(const uint8_t *data, std::size_t size) override {
        long sent = port_->Write(data, size);
        if (sent > 0) {
            received_ = 0;
            Beat();
        }
        return sent;
    }
    // Bytes alone are no progress: a floating input or a trickle brings them without end. A
    // reply line's end is, and so is a block's worth of an upload's data.
    PortRead ReadByte(uint8_t &byte) override {
        PortRead read = port_->ReadByte(byte);
        if (read == PortRead::Byte && (byte == '\n' || ++received_ >= MemberBeatBlockBytes)) {
            received_ = 0;
            Beat();
        }
        return read;
    }

private:
    void Beat() {
        auto now = std::chrono::steady_clock::now();
        if (beaten_ && now - last_ < std::chrono::seconds(1))
            return;
        beaten_ = true;
        last_ = now;
        std::fputs(MemberBeatLine, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    std::unique_ptr<SerialPort> port_;
    std::size_t received_ = 0; // bytes since the last line end or write
    bool beaten_ = false;
    std::chrono::steady_clock::time_point last_;
};

std::unique_ptr<SerialPort> OpenBeatingPort(const std::string &name) {
    std::unique_ptr<SerialPort> port = OpenSerialPort(name);
    if (!port)
        return nullptr;
    return std::make_unique<BeatingPort>(std::move(port));
}
} // namespace

void BeatOnPortTraffic() {
    SetPortOpener(OpenBeatingPort);
}

std::string WithoutBeats(const std::string &output) {
    const std::string beat = std::string(MemberBeatLine) + "\n";
    std::size_t at = 0;
    while (output.compare(at, beat.size(), beat) == 0)
        at += beat.size();
    return output.substr(at);
}
