// The in-process port to the simulated programmer: bytes in, answers out, on a simulated clock.
#include "sim/sim_port.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "link/link_state.h"
#include "link/port_setup.h"
#include "link/version_reply.h"

namespace {
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
} // namespace

SimPort::SimPort(const SimConfig &config, const std::string &logPath) {
    SimConfig effective = config;
    if (effective.firmware.empty())
        effective.firmware = SimDefaultFirmware(effective.model);
    if (!logPath.empty()) {
        logOpen_ = OpenWireLog(log_, logPath, effective.logAllBytes);
        if (!logOpen_) {
            error_ = "cannot open the log " + logPath;
            return;
        }
    }
    ready_ = SimInit(sim_, effective, logOpen_ ? &log_ : nullptr, error_) != 0;
    line_.baud = effective.speed;
    line_.hardwareHandshake = effective.model != 11;
    line_.xonXoffOutput = effective.model == 11;
    line_.setXonXoffChars = effective.model == 11;
}

SimPort::~SimPort() {
    if (logOpen_)
        CloseWireLog(log_);
}

void SimPort::ClearRecord() {
    written_.clear();
    writes_.clear();
    writeTimes_.clear();
    linesSet_.clear();
    timeoutsSet_.clear();
}

bool SimPort::SetLine(const PortLine &line) {
    linesSet_.push_back(line);
    line_ = line;
    if (!line_.xonXoffOutput)
        heldOff_ = false;
    return !unplugged_;
}

bool SimPort::SetTimeouts(const PortTimeouts &timeouts) {
    timeoutsSet_.push_back(timeouts);
    timeouts_ = timeouts;
    return !unplugged_;
}

void SimPort::PurgeReceive() {
    Pump();
    received_.clear();
}

int SimPort::ClearErrors() {
    // Writes go out whole at once: nothing ever waits in the transmit queue.
    return unplugged_ ? -1 : 0;
}

long SimPort::Write(const uint8_t *data, std::size_t size) {
    if (unplugged_ || !ready_)
        return -1;
    Pump();
    if (heldOff_) {
        // The driver keeps our bytes until the programmer's XON, or until the write time runs out.
        double limit = now_ + (timeouts_.writeConstantMs +
                               static_cast<double>(timeouts_.writePerByteMs) * size) /
                                  1000.0;
        AdvanceTo(limit, true);
        if (heldOff_)
            return 0;
    }
    std::size_t take = size;
    if (sim_.config.unplugAfter >= 0 &&
        sim_.receivedBytes + static_cast<long>(size) >= sim_.config.unplugAfter) {
        take = static_cast<std::size_t>(sim_.config.unplugAfter - sim_.receivedBytes);
        unplugged_ = true;
    }
    written_.append(reinterpret_cast<const char *>(data), take);
    writes_.emplace_back(reinterpret_cast<const char *>(data), take);
    writeTimes_.push_back(now_);
    LogBytes(sim_.log, "RX", data, take);
    SimReceive(sim_, data, take, Understood(), now_);
    if (unplugged_) {
        LogFormat(sim_.log, "FAULT", "terminal closed after %ld received bytes",
                  sim_.receivedBytes);
        received_.clear();
        // The device went away under the write: the call fails, as it does on a real port.
        return take < size ? -1 : static_cast<long>(take);
    }
    Pump();
    return static_cast<long>(size);
}

PortRead SimPort::ReadByte(uint8_t &byte) {
    if (unplugged_ || !ready_)
        return PortRead::Error;
    Pump();
    if (received_.empty())
        AdvanceTo(now_ + timeouts_.readWaitMs / 1000.0, false);
    if (received_.empty())
        return PortRead::Nothing;
    byte = received_.front();
    received_.pop_front();
    return PortRead::Byte;
}

void SimPort::Pump() {
    SimTick(sim_, now_);
    if (sim_.out.empty())
        return;
    const std::string line = SimTakeOutput(sim_);
    LogBytes(sim_.log, "TX", reinterpret_cast<const uint8_t *>(line.data()), line.size());
    for (char c : line) {
        uint8_t b = static_cast<uint8_t>(c);
        if (line_.xonXoffOutput && (b == kXon || b == kXoff)) {
            heldOff_ = b == kXoff;
            continue;
        }
        received_.push_back(b);
    }
    // The line takes no time here: what was produced has been sent as soon as it was produced.
    SimTouch(sim_, now_);
    SimSent(sim_, now_);
    if (sim_.chipChanged && !sim_.config.dumpFile.empty()) {
        if (!SimDumpChip(sim_, sim_.config.dumpFile))
            LogLine(sim_.log, "NOTE", "cannot write the chip dump " + sim_.config.dumpFile);
        sim_.chipChanged = false;
    }
}

void SimPort::AdvanceTo(double until, bool untilXon) {
    // Stops at every deadline of the programmer on the way: each may produce output (a held reply,
    // an XON, a time-out's reply) and set the next one.
    for (;;) {
        if (untilXon ? !heldOff_ : !received_.empty())
            return;
        double deadline = SimDeadline(sim_);
        if (deadline < 0 || deadline > until) {
            now_ = until;
            Pump();
            return;
        }
        double was = now_;
        now_ = std::max(now_, deadline);
        Pump();
        if (now_ == was && SimDeadline(sim_) == deadline && received_.empty()) {
            // A deadline that passed without effect: never spin on it.
            now_ = until;
            Pump();
            return;
        }
    }
}

SimPort &AttachSimPort(const SimConfig &config, const std::string &logPath) {
    return AttachSimPort(std::make_unique<SimPort>(config, logPath));
}

SimPort &AttachSimPort(std::unique_ptr<SimPort> owned) {
    SimPort &port = *owned;
    AttachLinkPort(std::move(owned));
    ProgrammerModel = port.Config().model;
    CommSpeed = port.Config().speed;
    ModelName = ProgrammerModel == 33   ? "Quorvel-33"
                : ProgrammerModel == 22 ? "Quorvel-22"
                                        : "Quorvel**";
    RomVersion = port.Config().firmware.substr(0, RomVersionMaxLength);
    FirmwareHundredths = VersionHundredths(RomVersion);
    LinkConfirmed = 1;
    return port;
}
