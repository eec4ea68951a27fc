// Runs the operation workers natively against qvsim on a pseudo-terminal: the simulator started
// with a device, its chip dumped to a file after every change, its wire log read back; the POSIX
// port attached as the programmer port; the image, the range and the selection set as the launch
// sets them. Each worker runs on the test's thread, as the program runs it on its worker thread.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/recording_ui.h"
#include "tests/sim/sim_process.h"

struct SimSetup {
    int model = 33;
    std::string firmware; // empty: the simulator's default for the model
    std::string deviceCode = "40";
    bool logAll = true;
    std::vector<std::string> extra; // fault switches and the like
};

class SimOperationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts qvsim and attaches the port, with DeviceSelection matching the device.
    bool Attach(const SimSetup &setup);
    // The range and mode of the range dialog, and the kind and command of the launch.
    void SetRange(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart, int mode = 0);
    void SetKind(int kind);
    // Runs a worker as a fresh launch would: progress window open, main window disabled.
    void Run(const std::function<void(WindowRef)> &worker);
    // Whether the operation ended with the main window enabled and the progress window closed.
    void ExpectEndedCleanly() const;

    // The chip as qvsim last dumped it (the selected device's bytes).
    std::vector<uint8_t> Chip() const;
    // Every byte qvsim received, in order (needs SimSetup::logAll), and every one from the first
    // occurrence of `from` on.
    std::string Received() const;
    std::string ReceivedFrom(const std::string &from) const;
    // How often `text` occurs in the wire log. The log may lag behind the last byte the worker
    // sent, so the settled form waits up to two seconds for `expected` before it counts.
    int LogCount(const std::string &text) const;
    int SettledLogCount(const std::string &text, int expected) const;
    // Random bytes into the image from `first` for `count` bytes.
    void FillRandom(uint32_t first, uint32_t count, unsigned seed);
    // Writes a chip file of random bytes for --chip; returns its path.
    std::string RandomChipFile(uint32_t size, unsigned seed, const std::string &name = "chip.in");

    SimProcess sim;
    RecordingUi ui;
    std::vector<uint8_t> image;
    std::string dumpPath, logPath;
    WindowRef mainWindow = reinterpret_cast<WindowRef>(0x1234);
};

// The text of the last box, or "" when none was shown.
std::string LastBox(const RecordingUi &ui);
