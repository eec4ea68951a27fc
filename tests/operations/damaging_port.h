// A simulated programmer on a line that damages a chosen byte, for the tests of the check sums
// and of the verify that reads back: a byte of what the host writes after a command, a byte it
// reads after one (flipped or doubled), a command itself, the sums the programmer reports, or a
// chip byte that changes after a command.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_port.h"

// Damage on the line, each aimed at what follows the first `times` commands that begin with the
// trigger: one byte of what the host writes next XORed with `mask`, or one byte the host reads
// next flipped or doubled. `sumsOtherwise` makes the programmer's sums one more than the bytes'.
struct Damage {
    std::string writeTrigger; // the host's bytes after this command
    std::string readTrigger;  // the programmer's bytes after this command
    std::size_t at = 0;       // which byte after the command, from 0
    uint8_t mask = 0;         // XOR; 0 with `doubled` sends the byte twice instead
    bool doubled = false;
    int times = 1;
    bool sumsOtherwise = false;
    std::string garble;   // the command itself damaged: byte `at` XORed with `mask`
    std::size_t step = 0; // each damaged transfer after the first hits a byte this much later
    // After the first command that begins with this, chip byte `chipAt` is XORed with `mask`
    // (a cell that lost its charge after the programmer's own verify).
    std::string chipTrigger;
    // A second byte of the same write damaged with the same mask (two errors that cancel in an
    // 8-bit check); none when it is not after `at`.
    std::size_t alsoAt = 0;
    uint32_t chipAt = 0;
};

inline Damage AfterCommand(const char *write, const char *read, std::size_t at, uint8_t mask,
                           bool doubled = false, int times = 1) {
    Damage d;
    d.writeTrigger = write;
    d.readTrigger = read;
    d.at = at;
    d.mask = mask;
    d.doubled = doubled;
    d.times = times;
    return d;
}

class DamagingPort : public SimPort {
public:
    DamagingPort(const SimConfig &config, const Damage &damage)
        : SimPort(config), damage_(damage) {}

    long Write(const uint8_t *data, std::size_t size) override {
        std::string bytes(reinterpret_cast<const char *>(data), size);
        if (Starts(bytes, damage_.garble) && garbled_ < damage_.times && damage_.at < size) {
            ++garbled_;
            commands_.push_back(bytes.substr(0, 2));
            bytes[damage_.at] ^= static_cast<char>(damage_.mask);
            lineAt_ = 0;
            return SimPort::Write(reinterpret_cast<const uint8_t *>(bytes.data()), size);
        }
        if (writeArmed_) {
            const std::size_t at = damage_.at + (writeTimes_ - 1) * damage_.step;
            const std::size_t last = std::max(at, damage_.alsoAt);
            std::vector<std::size_t> hits = {at};
            if (damage_.alsoAt > at)
                hits.push_back(damage_.alsoAt);
            for (const std::size_t hit : hits)
                if (writeCount_ <= hit && hit < writeCount_ + size)
                    bytes[hit - writeCount_] ^= static_cast<char>(damage_.mask);
            writeCount_ += size;
            if (writeCount_ > last)
                writeArmed_ = false;
        }
        if (Starts(bytes, damage_.writeTrigger) && writeTimes_ < damage_.times) {
            ++writeTimes_;
            writeArmed_ = true;
            writeCount_ = 0;
        }
        if (Starts(bytes, damage_.chipTrigger) && !chipDone_) {
            chipDone_ = true;
            chipPending_ = true;
        }
        if (Starts(bytes, damage_.readTrigger) && readTimes_ < damage_.times) {
            ++readTimes_;
            readArmed_ = true;
            readCount_ = 0;
        }
        commands_.push_back(bytes.substr(0, 2));
        lineAt_ = 0;
        return SimPort::Write(reinterpret_cast<const uint8_t *>(bytes.data()), size);
    }

    PortRead ReadByte(uint8_t &byte) override {
        if (pending_) {
            byte = *pending_;
            pending_.reset();
            return PortRead::Byte;
        }
        const PortRead got = SimPort::ReadByte(byte);
        if (got == PortRead::Byte && chipPending_) {
            // The command has been answered: its work is done.
            chipPending_ = false;
            Programmer().chip.at(damage_.chipAt) ^= damage_.mask;
        }
        if (got == PortRead::Byte && damage_.sumsOtherwise)
            SkewSum(byte);
        if (got == PortRead::Byte && readArmed_ && damage_.alsoAt > damage_.at &&
            readCount_ == damage_.alsoAt) {
            readArmed_ = false;
            byte ^= damage_.mask;
        }
        if (got == PortRead::Byte && readArmed_ &&
            readCount_++ == damage_.at + (readTimes_ - 1) * damage_.step) {
            readArmed_ = damage_.alsoAt > damage_.at;
            if (damage_.doubled)
                pending_ = byte;
            else
                byte ^= damage_.mask;
        }
        return got;
    }

    void PurgeReceive() override {
        pending_.reset();
        SimPort::PurgeReceive();
    }

    // How many writes began with the two letters `command` (a command, or data that happens to).
    int Count(const std::string &command) const {
        return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
    }

private:
    static bool Starts(const std::string &bytes, const std::string &trigger) {
        return !trigger.empty() && bytes.rfind(trigger, 0) == 0;
    }
    // A programmer whose every reported sum differs from the bytes' in its last digit
    // ("00:1234" becomes "00:1235"), as one that sums something else would.
    void SkewSum(uint8_t &byte) {
        const std::size_t at = lineAt_++;
        if (byte == '\n') {
            lineAt_ = 0;
            return;
        }
        if (at < sizeof line_)
            line_[at] = static_cast<char>(byte);
        if (at != 6 || std::string(line_, 3) != "00:" || !std::isxdigit(line_[3]) ||
            !std::isxdigit(line_[4]) || !std::isxdigit(line_[5]) || !std::isxdigit(byte))
            return;
        byte = byte == '9' ? 'A' : byte == 'F' ? 'E' : static_cast<uint8_t>(byte + 1);
    }

    Damage damage_;
    bool writeArmed_ = false, readArmed_ = false;
    std::size_t writeCount_ = 0, readCount_ = 0;
    int writeTimes_ = 0, readTimes_ = 0, garbled_ = 0;
    bool chipDone_ = false, chipPending_ = false;
    std::size_t lineAt_ = 0;
    char line_[8] = {};
    std::optional<uint8_t> pending_;
    std::vector<std::string> commands_;
};
