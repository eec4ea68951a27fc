// A serial port with the simulated programmer inside it, for tests that need no terminal.
//
// The tests run the link, the device set-up and the device operations over it in one process, with
// no real time.
//
// What the host writes goes straight to a SimProgrammer; what the programmer answers is read back
// byte by byte. The port keeps its own clock, in simulated seconds from 0, and moves it only where
// a real line would make the host wait:
//   - a read that finds no byte waiting moves the clock on by the read time-out (50 ms unless the
//     host set another) and returns Nothing; if the programmer has something due within that time
//     (the end of a --busy operation, the rest of a split reply, an XON, a transfer's receive
//     time-out) the clock stops there and the read returns its first byte instead;
//   - a write while the programmer holds the line with XOFF (Quorvel-11, --xoff, with XON/XOFF
//     output flow control on) waits for its XON, within the write time-outs.
// Everything else, the bytes on the line included, takes no simulated time. So a test sees the
// programmer's time-outs and delays in the order a real line would show them, at full speed and
// with the same result on every run.
//
// The line: the programmer understands the host only at its own speed (SetLine with another baud
// rate turns every byte into garbage, as qvsim does), so a probe's speed search works as on a real
// line. With XON/XOFF output flow control on, the programmer's XON and XOFF bytes are taken by the
// "driver" and never read. The fault --unplug-after N closes the port after N received bytes: then
// every read is an Error and every write fails; --cut-after N leaves the port open and silent.
// Line noise (--noise) damages the bytes both ways as in qvsim.
// Not modelled: --pace (bytes arrive at once).
//
// Use:
//     SimConfig config;             // qvsim's options as a struct (sim/sim_options.h)
//     config.model = 22;
//     config.speed = 19200;
//     SimPort &port = AttachSimPort(config); // now the link's port, link state set for it
//     ASSERT_TRUE(port.Ready()) << port.Error();
//     ... run a device operation ...
//     EXPECT_EQ(0x5A, port.Programmer().chip[0x100]);
//
// or, for a port that is not the link's: auto port = std::make_unique<SimPort>(config).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/port.h"
#include "sim/programmer.h"
#include "sim/sim_options.h"
#include "sim/wire_log.h"

class SimPort : public SerialPort {
public:
    // Sets up a programmer from `config` (an empty firmware text is the model's current one). A
    // non-empty `logPath` writes qvsim's wire log there.
    explicit SimPort(const SimConfig &config, const std::string &logPath = "");
    ~SimPort() override;
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;

    // False when the programmer could not be set up (a chip file that cannot be read, an unknown
    // remembered device, a log that cannot be opened); Error() says why.
    bool Ready() const { return ready_; }
    const std::string &Error() const { return error_; }

    // The programmer: its chip, buffer, selected device, counters. Tests may read and change it
    // between calls (for example to fill the chip before a read).
    SimProgrammer &Programmer() { return sim_; }
    const SimConfig &Config() const { return sim_.config; }
    // Every byte the host wrote, in order, and the simulated time in seconds.
    const std::string &Written() const { return written_; }
    double Now() const { return now_; }
    // The line in force (at start: the programmer's own speed and flow control).
    const PortLine &Line() const { return line_; }
    // What the host asked of the port, call by call: each write's bytes (as far as they went
    // out), each SetLine and each SetTimeouts. ClearRecord() forgets them (and Written()).
    const std::vector<std::string> &Writes() const { return writes_; }
    // The simulated time at which each of Writes() reached the programmer, in seconds.
    const std::vector<double> &WriteTimes() const { return writeTimes_; }
    const std::vector<PortLine> &LinesSet() const { return linesSet_; }
    const std::vector<PortTimeouts> &TimeoutsSet() const { return timeoutsSet_; }
    void ClearRecord();
    // Whether the --unplug-after fault has closed the port.
    bool Unplugged() const { return unplugged_; }
    // Bytes the programmer has answered that the host has not read yet.
    std::size_t Waiting() const { return received_.size(); }

    bool SetLine(const PortLine &line) override;
    bool SetTimeouts(const PortTimeouts &timeouts) override;
    void PurgeReceive() override;
    int ClearErrors() override;
    long Write(const uint8_t *data, std::size_t size) override;
    PortRead ReadByte(uint8_t &byte) override;

private:
    // Runs the programmer's clock to now_ and moves its output onto the line.
    void Pump();
    // Moves the clock towards `until` through the programmer's deadlines, stopping early once a
    // byte is waiting (or, with `untilXon`, once the programmer lets the host send again).
    void AdvanceTo(double until, bool untilXon);
    bool Understood() const { return line_.baud == sim_.config.speed; }

    SimProgrammer sim_;
    WireLog log_;
    bool logOpen_ = false;
    bool ready_ = false;
    std::string error_;
    PortLine line_;
    PortTimeouts timeouts_;
    std::deque<uint8_t> received_;
    std::string written_;
    std::vector<std::string> writes_;
    std::vector<double> writeTimes_;
    std::vector<PortLine> linesSet_;
    std::vector<PortTimeouts> timeoutsSet_;
    double now_ = 0;
    bool heldOff_ = false; // an XOFF came and no XON after it
    bool unplugged_ = false;
};

// Makes a new SimPort the link's port (closing any port held before) and sets the link's state as
// a successful probe of that programmer would: ProgrammerModel, CommSpeed, ModelName, RomVersion,
// FirmwareHundredths and LinkConfirmed. Returns the port, owned by the link until it is closed or
// replaced.
SimPort &AttachSimPort(const SimConfig &config, const std::string &logPath = "");
// The same for a port the caller made (a test's own kind of SimPort).
SimPort &AttachSimPort(std::unique_ptr<SimPort> port);
