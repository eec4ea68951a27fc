// The Quorvel-22/33 write, program, compare and read workers and the blank check, run over a port
// that plays back the input as everything the programmer says: whatever it says, where it falls
// silent and where the port fails, each run ends with at most one box, the progress window
// closed, the main window enabled and the operation mutex released.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operation_run.h"
#include "operations/frame/transfer_wait.h"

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
    const int kind = FuzzKinds[in.ConsumeIntegralInRange<int>(0, 4)];
    const FuzzDevice &device = FuzzDevices[in.ConsumeIntegralInRange<int>(0, 3)];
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

    SelectForFuzz(kind, device, rangeMode, imageChanged);
    RunFuzzWorker(kind);
    // Only a read stores into the image, and only within the span of its range.
    if (kind != KindRead) {
        FUZZ_CHECK(std::equal(pattern.begin(), pattern.end(), ImageBuffer));
    } else {
        const uint32_t span = 4 * (device.end - device.start + 1) + 8;
        FUZZ_CHECK(std::equal(pattern.begin(), pattern.begin() + FuzzBufferStart, ImageBuffer));
        FUZZ_CHECK(std::equal(pattern.begin() + FuzzBufferStart + span, pattern.end(),
                              ImageBuffer + FuzzBufferStart + span));
        std::copy(pattern.begin(), pattern.end(), ImageBuffer);
    }
    CloseProgrammerPort();
    return 0;
}
