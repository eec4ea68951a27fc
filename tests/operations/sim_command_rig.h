// The rig that runs one device command as the main window launches it, over the in-process
// simulator on its own clock, and records what the user met; shared by the fault table and the
// chaos runs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "buffer/image_buffer.h"
#include "operations/frame/operation.h"
#include "platform/ini_file_store.h"
#include "platform/ui.h"
#include "sim/sim_options.h"
#include "sim/sim_port.h"
#include "tests/operations/inline_host.h"
#include "tests/support/recording_ui.h"

enum class Op { BlankCheck, Erase, Write, Program, Compare, Read };
inline const Op AllOps[] = {Op::BlankCheck, Op::Erase,   Op::Write,
                            Op::Program,    Op::Compare, Op::Read};
const char *OpName(Op op);
// The main window's command id of `op`.
int CommandOf(Op op);

// A programmer and the form its transfers take: the Quorvel-11 in Normal or High Speed mode, the
// Quorvel-22/33 with firmware before or after the block form.
struct Form {
    int model;
    bool fast; // High Speed mode, or the block form
    const char *name;
    const char *firmware;
};
inline const Form Forms[] = {
    {11, false, "11 normal", "1.02"}, {11, true, "11 high-speed", "1.02"},
    {22, false, "22 raw", "1.30"},    {22, true, "22 block", "1.37"},
    {33, false, "33 raw", "1.50"},    {33, true, "33 block", "1.58"},
};

// The command whose reply a fault aims at: the one that does the operation's work.
std::string MainCommand(const Form &form, Op op);

struct RigDevice {
    uint8_t code;
    const char *maker, *name, *type;
    bool word;
};

// The simulated seconds a command took (over every port it opened) and what it left behind.
struct CommandCourse {
    std::vector<std::string> boxes;
    double seconds = 0;
    OperationOutcome outcome = OperationOutcome::None;
    bool progressClosed = true, mainEnabled = true, locksReleased = true, workerIdle = true;
};

const char *OutcomeName(OperationOutcome o);
// A box text on one line: line ends become bars.
std::string OneLine(std::string text);

class SimCommandRig : public testing::Test {
protected:
    RecordingUi ui;
    InlineHost host;
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, 0xFF);
    std::unique_ptr<IniFileStore> store;
    WindowRef mainWindow = reinterpret_cast<WindowRef>(0x1234);

    void SetUp() override;
    void TearDown() override;

    // A fresh programmer from `config` on a new port, made the link's port as a probe would
    // leave it. Ports opened again by the program (a reconnect) meet the returning programmer.
    // A non-empty `logPath` gets the programmer's wire log.
    SimPort &AttachProgrammer(const SimConfig &config, const std::string &logPath = "");
    // The programmer a reconnect meets from now on.
    static void SetReturningProgrammer(const SimConfig &config);
    // Whether a programmer met on a new port keeps the chip of the one before it (the same
    // programmer plugged in again) or starts from its configuration's chip.
    static void KeepChipAcrossPorts(bool keep);
    // Ports the program opens itself from now on write their wire logs to PREFIX1.log,
    // PREFIX2.log ... in the order they open (empty: no logs).
    static void LogReturningPorts(const std::string &prefix);
    // The link's port now, or nullptr when the program has none open.
    static SimPort *CurrentPort();
    // The chip as the programmer holds it now, whether or not a port is open.
    static const std::vector<uint8_t> &Chip();
    static std::vector<uint8_t> &KeptChip();

    // Runs command `op` through the launch and its worker and records what the user met.
    CommandCourse RunCommand(Op op);
    // The programmer is well again: counted faults used up, a silent one answers again, an
    // unplugged one is plugged back in on the next open.
    void ReviveProgrammer(const SimConfig &config);
    // Sets the selection, mode and range of a command as the dialogs would leave them.
    void Select(const Form &form, const RigDevice &device, uint32_t deviceStart, uint32_t deviceEnd,
                uint32_t bufferStart);
};
