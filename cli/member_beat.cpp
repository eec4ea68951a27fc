// Signs of life of a gang member, written as its port moves bytes.
#include "cli/member_beat.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/connection.h"
#include "platform/port.h"

namespace {
// Begins the line of an announced number; no result line of a member begins so.
constexpr const char *SerialLine = "+serial ";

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
        // The first byte beats at once, because last_ means nothing until beaten_ is set. After a
        // beat at 0 s, traffic at 0.4 s is silent and traffic at 1.0 s beats again.
        if (beaten_ && now - last_ < std::chrono::seconds(1))
            return;
        beaten_ = true;
        last_ = now;
        std::fputs(MemberBeatLine, stdout);
        std::fputc('\n', stdout);
        // Standard output to a pipe is normally buffered in blocks, so an unflushed beat would
        // arrive too late to show life.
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

void AnnounceMemberSerial(std::uint64_t serial) {
    std::printf("%s%llu\n", SerialLine, static_cast<unsigned long long>(serial));
    std::fflush(stdout);
}

std::optional<std::uint64_t> AnnouncedSerial(const std::string &output) {
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = output.substr(at, end - at);
        if (line.rfind(SerialLine, 0) == 0) {
            const std::string digits = line.substr(std::strlen(SerialLine));
            if (!digits.empty() && digits.size() <= 20 &&
                digits.find_first_not_of("0123456789") == std::string::npos)
                return std::strtoull(digits.c_str(), nullptr, 10);
        }
        if (line != MemberBeatLine && line.rfind(SerialLine, 0) != 0)
            break; // the member's result: nothing was announced before it
        at = end + 1;
    }
    return std::nullopt;
}

std::string WithoutBeats(const std::string &output) {
    std::size_t at = 0;
    for (;;) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = output.substr(at, end - at);
        if (line != MemberBeatLine && line.rfind(SerialLine, 0) != 0)
            break;
        at = end + 1;
    }
    return output.substr(at);
}
