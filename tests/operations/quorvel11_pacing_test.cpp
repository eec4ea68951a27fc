// The pace of the Quorvel-11 write, program and compare streams, over the in-process simulator
// with its own clock: a Quorvel-11 in Normal mode cannot hold the host off, so the host leaves it
// the read time-out before every record to program the one it has. The clock makes the pause
// exact and the whole-chip streams quick.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/frame/operation.h"
#include "operations/quorvel11/quorvel11_write.h"
#include "sim/sim_port.h"
#include "tests/support/recording_ui.h"
#include "tests/support/process_state.h"

namespace {
// The shortest gap the programmer may see between two pieces of a stream: the 50 ms read time-out
// of the look for an error line, less a margin for a port whose reads return a little early.
constexpr double MinimumGapSeconds = 0.045;

class Quorvel11Pacing : public ::testing::Test {
protected:
    RecordingUi ui;
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, 0xFF);
    WindowRef mainWindow = reinterpret_cast<WindowRef>(0x1234);
    SimPort *port = nullptr;

    void SetUp() override {
        ResetProcessState();
        ImageBuffer = image.data();
        SetUi(&ui);
        SimConfig config;
        config.model = 11;
        config.hasDevice = true;
        config.deviceCode = 0x0A; // 128 KiB: the whole range a stream can carry
        port = &AttachSimPort(config);
        ASSERT_TRUE(port->Ready()) << port->Error();
        DeviceSelection.Selected = 1;
        DeviceSelection.DeviceCode = 0x0A;
    }
    void TearDown() override { ResetProcessState(); }

    void Fill(uint32_t first, uint32_t count, unsigned seed) {
        std::mt19937 random(seed);
        for (uint32_t i = 0; i < count; ++i)
            image[first + i] = static_cast<uint8_t>(random());
    }
    // As the launch runs a write, program or compare of the range.
    void RunStream(int kind, bool highSpeed, uint32_t start, uint32_t end, uint32_t bufferStart) {
        OperationRange = OperationRangeState{};
        OperationRange.DeviceStart = start;
        OperationRange.DeviceEnd = end;
        OperationRange.BufferStart = bufferStart;
        OperationRange.BufferEnd = bufferStart + (end - start);
        OperationKind = kind;
        ui.Clear();
        port->ClearRecord();
        SetLongWriteTimeouts(1);
        if (highSpeed)
            HighSpeedWriteWorker(mainWindow);
        else
            NormalWriteWorker(mainWindow);
    }
    std::vector<uint8_t> Chip(uint32_t first, uint32_t count) {
        const std::vector<uint8_t> &chip = port->Programmer().chip;
        return std::vector<uint8_t>(chip.begin() + first, chip.begin() + first + count);
    }
};

struct PaceCase {
    int kind;
    bool highSpeed;
    const char *name;
};

void PrintTo(const PaceCase &c, std::ostream *out) {
    *out << c.name;
}

class EveryStream : public Quorvel11Pacing, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(EveryStream, EveryRecordReachesTheProgrammerAFullPauseAfterThePieceBeforeIt) {
    const PaceCase c = GetParam();
    // Across 0x10000: data records, the segment record, more data records and the end record.
    const uint32_t start = 0xFFA0, end = 0x1007F;
    Fill(0x200, end - start + 1, 3);
    if (c.kind == KindCompare) {
        std::vector<uint8_t> &chip = port->Programmer().chip;
        std::copy(image.begin() + 0x200, image.begin() + 0x200 + (end - start + 1),
                  chip.begin() + start);
    }
    RunStream(c.kind, c.highSpeed, start, end, 0x200);
    ASSERT_EQ(OperationOutcome::Succeeded, LastOperation.outcome) << LastOperation.message;

    const std::vector<std::string> &writes = port->Writes();
    const std::vector<double> &times = port->WriteTimes();
    ASSERT_EQ(writes.size(), times.size());
    // The command, then one write per record: 3 before the segment record, the segment record,
    // 4 after it, and the end record.
    ASSERT_EQ(1u + 3u + 1u + 4u + 1u, writes.size());
    EXPECT_EQ(0u, writes[0].find(c.highSpeed ? "RV\r\nR" : "R"));
    for (std::size_t i = 1; i < writes.size(); ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        EXPECT_EQ(':', writes[i].at(0));
        EXPECT_GE(times[i] - times[i - 1], MinimumGapSeconds);
    }
}

INSTANTIATE_TEST_SUITE_P(WriteProgramCompare, EveryStream,
                         ::testing::Values(PaceCase{KindWrite, false, "WriteNormal"},
                                           PaceCase{KindWrite, true, "WriteHighSpeed"},
                                           PaceCase{KindProgram, false, "ProgramNormal"},
                                           PaceCase{KindProgram, true, "ProgramHighSpeed"},
                                           PaceCase{KindCompare, false, "CompareNormal"},
                                           PaceCase{KindCompare, true, "CompareHighSpeed"}),
                         [](const auto &info) { return std::string(info.param.name); });

class PacedModes : public Quorvel11Pacing, public ::testing::WithParamInterface<bool> {};

TEST_P(PacedModes, WholeDeviceWrittenThenComparedAtTheRecordPace) {
    const bool highSpeed = GetParam();
    Fill(0x100, 0x20000, highSpeed ? 2 : 1);
    RunStream(KindWrite, highSpeed, 0, 0x1FFFF, 0x100);
    ASSERT_EQ(OperationOutcome::Succeeded, LastOperation.outcome) << LastOperation.message;
    EXPECT_TRUE(Chip(0, 0x20000) ==
                std::vector<uint8_t>(image.begin() + 0x100, image.begin() + 0x20100));
    // 4096 data records, the segment record and the end record, each after its pause.
    const std::vector<double> &times = port->WriteTimes();
    ASSERT_EQ(1u + 4096u + 2u, times.size());
    EXPECT_GE(times.back() - times.front(), 4098 * MinimumGapSeconds);

    RunStream(KindCompare, highSpeed, 0, 0x1FFFF, 0x100);
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome) << LastOperation.message;
    EXPECT_EQ("Comparison OK\n", LastOperation.message);
}

TEST_P(PacedModes, ErrorLineSeenInThePauseEndsTheStreamWithItsBox) {
    const bool highSpeed = GetParam();
    port->Programmer().config.streamErrorAfter = 2;
    port->Programmer().config.streamErrorKind = 'W';
    Fill(0, 0x400, 5);
    RunStream(KindWrite, highSpeed, 0, 0x3FF, 0);
    EXPECT_EQ(OperationOutcome::ChipFault, LastOperation.outcome);
    EXPECT_EQ(0u, LastOperation.message.find("Write Error\nAddress:0000003F"))
        << LastOperation.message;
    // The error line after the second record is seen before the third goes.
    EXPECT_EQ(1u + 2u, port->Writes().size());
}

INSTANTIATE_TEST_SUITE_P(NormalAndHighSpeed, PacedModes, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "HighSpeed" : "Normal"; });
} // namespace
