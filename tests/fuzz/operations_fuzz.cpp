// The Quorvel-22/33 write, program, compare and read workers and the blank check, run over a port
// that plays back the input as everything the programmer says: whatever it says, where it falls
// silent and where the port fails, each run ends with at most one box, the progress window
// closed, the main window enabled and the operation mutex released.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "devices/device_selection.h"
#include "fuzz_support.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/checks/blank_check.h"
#include "operations/frame/operation.h"
#include "operations/banks/bank_read.h"
#include "operations/banks/transfer_wait.h"
#include "operations/banks/bank_write.h"

namespace {

struct Device {
    uint8_t code;
    int word;
    uint32_t start, end; // a range that crosses a bank where the device has banks
};
const Device Devices[] = {
    {0x40, 0, 0x100, 0x2FF},     // one bank, a few blocks
    {0x90, 1, 0x7F, 0x180},      // a word device
    {0xB0, 1, 0x3FFF0, 0x4000F}, // two banks
    {0xC0, 1, 0x7FFFE, 0x80001}, // the middle two of four banks
};

const int Kinds[] = {KindWrite, KindProgram, KindCompare, KindRead, KindBlankCheck};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The image around the ranges, in a pattern that shows a byte stored in the wrong place.
    static std::vector<uint8_t> pattern(0x20000);
    static bool once = [] {
        UseFuzzImage();
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        std::copy(pattern.begin(), pattern.end(), ImageBuffer);
        // A couple of silent reads end any wait, so that a run takes microseconds.
        SetReplyWaitLimit(100);
        SetTransferWaitLimits(100, 100);
        return true;
    }();
    (void)once;
    FuzzedDataProvider in(data, size);
    const int kind = Kinds[in.ConsumeIntegralInRange<int>(0, 4)];
    const Device &device = Devices[in.ConsumeIntegralInRange<int>(0, 3)];
    ProgrammerModel = in.ConsumeBool() ? 33 : 22;
    // Before and after the block form; the version query of the attention check may change it.
    const bool blockForm = in.ConsumeBool();
    RomVersion = blockForm ? "1.58" : "1.30";
    FirmwareHundredths = blockForm ? 158 : 130;
    const int rangeMode = in.ConsumeIntegralInRange<int>(0, 2);
    const int imageChanged = in.ConsumeBool() ? 1 : 0;
    const int failWrite = in.ConsumeIntegralInRange<int>(0, 15);
    std::vector<uint8_t> script = in.ConsumeRemainingBytes<uint8_t>();

    auto port = std::make_unique<ScriptedPort>();
    port->bytes.assign(script.begin(), script.end());
    port->errorsLast = true;
    port->failWrite = failWrite;
    AttachLinkPort(std::move(port));
    LinkConfirmed = 1;

    DeviceSelection = DeviceSelectionState{};
    DeviceSelection.Selected = 1;
    DeviceSelection.DeviceCode = device.code;
    DeviceSelection.WordDevice = device.word;
    OperationRange = OperationRangeState{};
    OperationRange.DeviceStart = device.start;
    OperationRange.DeviceEnd = device.end;
    OperationRange.BufferStart = 0x1000;
    OperationRange.RangeMode = rangeMode;
    OperationKind = kind;
    OperationCommand[0] = kind == KindProgram ? 'P' : kind == KindCompare ? 'C' : 'W';
    OperationCommand[1] = kind == KindProgram ? 'G' : kind == KindCompare ? 'P' : 'T';
    ImageChanged = imageChanged;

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
    // A failure that is not the chip's own leaves the link to be confirmed again.
    if (LastOperation.outcome == OperationOutcome::LinkFault)
        FUZZ_CHECK(LinkInDoubt());
    // Only a read stores into the image, and only within the span of its range.
    if (kind != KindRead) {
        FUZZ_CHECK(std::equal(pattern.begin(), pattern.end(), ImageBuffer));
    } else {
        const uint32_t span = 4 * (device.end - device.start + 1) + 8;
        FUZZ_CHECK(std::equal(pattern.begin(), pattern.begin() + 0x1000, ImageBuffer));
        FUZZ_CHECK(std::equal(pattern.begin() + 0x1000 + span, pattern.end(),
                              ImageBuffer + 0x1000 + span));
        std::copy(pattern.begin(), pattern.end(), ImageBuffer);
    }
    CloseProgrammerPort();
    return 0;
}
