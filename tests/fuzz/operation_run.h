// What the two operations fuzz targets share: the devices and ranges they run, the selection a
// run sets up, one worker run, and the rules every run's ending keeps.
#pragma once
#include <cstdint>

#include "devices/device_selection.h"
#include "fuzz_support.h"
#include "link/port_setup.h"
#include "operations/banks/bank_read.h"
#include "operations/banks/bank_write.h"
#include "operations/checks/blank_check.h"
#include "operations/frame/operation.h"

struct FuzzDevice {
    uint8_t code;
    int word;
    uint32_t start, end; // a range that crosses a bank where the device has banks
};
inline const FuzzDevice FuzzDevices[] = {
    {0x40, 0, 0x100, 0x2FF},     // one bank, a few blocks
    {0x90, 1, 0x7F, 0x180},      // a word device
    {0xB0, 1, 0x3FFF0, 0x4000F}, // two banks (Quorvel-33)
    {0xC0, 1, 0x7FFFE, 0x80001}, // the middle two of four banks (Quorvel-33)
};
inline const int FuzzKinds[] = {KindWrite, KindProgram, KindCompare, KindRead, KindBlankCheck};
// Where the range lies in the image.
constexpr uint32_t FuzzBufferStart = 0x1000;

// The selection, range and command of a run of `kind` on `device`.
inline void SelectForFuzz(int kind, const FuzzDevice &device, int rangeMode, int imageChanged) {
    DeviceSelection = DeviceSelectionState{};
    DeviceSelection.Selected = 1;
    DeviceSelection.DeviceCode = device.code;
    DeviceSelection.WordDevice = device.word;
    OperationRange = OperationRangeState{};
    OperationRange.DeviceStart = device.start;
    OperationRange.DeviceEnd = device.end;
    OperationRange.BufferStart = FuzzBufferStart;
    OperationRange.RangeMode = rangeMode;
    OperationKind = kind;
    OperationCommand[0] = kind == KindProgram ? 'P' : kind == KindCompare ? 'C' : 'W';
    OperationCommand[1] = kind == KindProgram ? 'G' : kind == KindCompare ? 'P' : 'T';
    ImageChanged = imageChanged;
}

// Runs the worker of `kind` over the link's port and checks how it ended: one box that tells
// every ending, the progress window closed, the main window enabled, the mutex released, and a
// failure that is not the chip's own leaving the link to be confirmed again.
inline void RunFuzzWorker(int kind) {
    RecordingUi ui;
    ui.BeginOperation();
    SetUi(&ui);
    WindowRef mainWindow = reinterpret_cast<WindowRef>(0x1234);
    if (kind == KindBlankCheck)
        BlankCheckWorker(mainWindow);
    else if (kind == KindRead)
        BankReadWorker(mainWindow);
    else
        BankWriteWorker(mainWindow);
    SetUi(nullptr);

    FUZZ_CHECK(ui.Count(UiCall::Box) <= 1);
    FUZZ_CHECK(!ui.ProgressOpen());
    FUZZ_CHECK(ui.MainEnabled());
    FUZZ_CHECK(ui.LocksHeld() <= 0);
    // Every way the operation ends is told, and a success only with a box that says so.
    FUZZ_CHECK(ui.Count(UiCall::Box) == 1);
    FUZZ_CHECK(LastOperation.outcome != OperationOutcome::None);
    if (LastOperation.outcome == OperationOutcome::LinkFault)
        FUZZ_CHECK(LinkInDoubt());
}
