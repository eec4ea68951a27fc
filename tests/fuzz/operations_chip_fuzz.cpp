// The Quorvel-22/33 write, program, compare and read workers and the blank check, run over the
// in-process simulated programmer with its chip, while the input damages the line (bit flips,
// dropped and doubled bytes at chosen bytes or at a rate) and may force one error reply. Beside
// the endings every run keeps (operation_run.h), a success must be true: a write or program
// leaves the chip as a clean write of the image does, a compare or blank check passes only on a
// chip that holds the image or is blank, a read brings what a clean read brings; and a chip that
// is right is not blamed for the noise. Those two rules act with QV_FUZZ_CHIP_RULE=1 (the test
// sets it when QV_FUZZ_CHIP_RULE is on in CMake): the host does not keep them yet.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operation_run.h"
#include "operations/frame/transfer_wait.h"
#include "sim/sim_devices.h"
#include "sim/sim_port.h"

namespace {

const char *const ForcedCommands[] = {"WT", "PG", "CP", "RD", "BL", "A0", "A1", "A2",
                                      "A3", "LB", "SB", "SX", "LX", "VR", "ON", "33"};
const char *const ForcedStatuses[] = {"00", "01", "02", "10", "11", "12", "13",
                                      "14", "20", "21", "22", "30", "32", "34"};

bool ChipRule() {
    static const bool on = [] {
        const char *text = std::getenv("QV_FUZZ_CHIP_RULE");
        return text != nullptr && *text != '\0' && std::strcmp(text, "0") != 0;
    }();
    return on;
}

// Runs `kind` on a fresh programmer from `config` holding `chip`; returns the chip it left.
std::vector<uint8_t> RunOn(int kind, const SimConfig &config, const std::vector<uint8_t> &chip) {
    SimPort &port = AttachSimPort(config);
    FUZZ_CHECK(port.Ready());
    port.Programmer().chip = chip;
    RunFuzzWorker(kind);
    std::vector<uint8_t> after = port.Programmer().chip;
    CloseProgrammerPort();
    return after;
}

void AddNoise(FuzzedDataProvider &in, SimConfig &config) {
    const int rules = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < rules; ++i) {
        SimNoiseRule rule;
        rule.direction = in.ConsumeBool() ? 't' : 'r';
        rule.kind = static_cast<SimNoiseKind>(in.ConsumeIntegralInRange<int>(0, 2));
        rule.at = 1 + in.ConsumeIntegral<uint16_t>();
        if (rule.kind == SimNoiseKind::Flip)
            rule.mask = in.ConsumeIntegral<uint8_t>();
        config.noise.push_back(rule);
    }
    if (in.ConsumeBool()) {
        SimNoiseRule rule;
        rule.direction = in.ConsumeBool() ? 't' : 'r';
        rule.kind = static_cast<SimNoiseKind>(in.ConsumeIntegralInRange<int>(0, 2));
        rule.rate = std::pow(10.0, -in.ConsumeIntegralInRange<int>(2, 5));
        config.noise.push_back(rule);
    }
    config.noiseSeed = in.ConsumeIntegral<uint32_t>();
    config.noiseFrom = 1 + in.ConsumeIntegralInRange<long>(0, 12);
    const long length = in.ConsumeIntegralInRange<long>(0, 8);
    config.noiseTo = length == 0 ? 0 : config.noiseFrom + length - 1;
}

bool AddForcedError(FuzzedDataProvider &in, SimConfig &config) {
    if (!in.ConsumeBool())
        return false;
    const std::string key = ForcedCommands[in.ConsumeIntegralInRange<size_t>(
        0, sizeof ForcedCommands / sizeof ForcedCommands[0] - 1)];
    SimForcedError forced;
    forced.status = ForcedStatuses[in.ConsumeIntegralInRange<size_t>(
        0, sizeof ForcedStatuses / sizeof ForcedStatuses[0] - 1)];
    if (forced.status[0] == '1' && forced.status[1] <= '2')
        forced.fields = {"00123", "5A", "A5"};
    forced.skip = in.ConsumeIntegralInRange<long>(0, 3);
    forced.times = 1;
    config.forcedErrors[key] = forced;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::vector<uint8_t> pattern(0x20000);
    static bool once = [] {
        UseFuzzImage();
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        std::copy(pattern.begin(), pattern.end(), ImageBuffer);
        SetReplyWaitLimit(100);
        SetTransferWaitLimits(100, 100);
        return true;
    }();
    (void)once;
    FuzzedDataProvider in(data, size);
    const int kind = FuzzKinds[in.ConsumeIntegralInRange<int>(0, 4)];
    const FuzzDevice &device = FuzzDevices[in.ConsumeIntegralInRange<int>(0, 3)];
    const bool banked = device.code >= 0xB0;
    const int model = banked || in.ConsumeBool() ? 33 : 22;
    const bool blockForm = in.ConsumeBool();
    const int rangeMode = in.ConsumeIntegralInRange<int>(0, 2);
    const bool chipFault = in.ConsumeBool(); // a compare's or blank check's chip is not right
    const uint16_t faultDraw = in.ConsumeIntegral<uint16_t>();

    SimConfig clean;
    clean.model = model;
    clean.firmware = model == 33 ? (blockForm ? "1.58" : "1.50") : (blockForm ? "1.37" : "1.30");
    clean.hasDevice = true;
    clean.deviceCode = device.code;
    SimConfig noisy = clean;
    AddNoise(in, noisy);
    const bool forced = AddForcedError(in, noisy);

    // What the image means on the chip: a clean write of it on a blank chip. Its written cells
    // are the range's (a cell the image leaves erased cannot be told from one outside).
    const std::vector<uint8_t> blank(kSimChipBytes, 0xFF);
    SelectForFuzz(KindWrite, device, rangeMode, 1);
    const std::vector<uint8_t> written = RunOn(KindWrite, clean, blank);
    FUZZ_CHECK(LastOperation.outcome == OperationOutcome::Succeeded);
    const uint32_t width = device.word ? 2 : 1;
    const uint32_t first = device.start * width, last = (device.end + 1) * width;
    std::vector<uint32_t> cells;
    for (uint32_t a = first; a < last; ++a)
        if (written[a] != 0xFF)
            cells.push_back(a);
    FUZZ_CHECK(!cells.empty());
    const uint32_t faultCell = cells[faultDraw % cells.size()];

    std::vector<uint8_t> chip = blank;
    std::vector<uint8_t> readImage;
    if (kind == KindCompare) {
        chip = written;
        if (chipFault)
            chip[faultCell] ^= 0x01;
    } else if (kind == KindBlankCheck && chipFault) {
        chip[faultCell] = 0x00;
    } else if (kind == KindRead) {
        for (uint32_t a = first; a < last; ++a)
            chip[a] = static_cast<uint8_t>(a * 13 + 1);
        SelectForFuzz(KindRead, device, rangeMode, 1);
        RunOn(KindRead, clean, chip);
        FUZZ_CHECK(LastOperation.outcome == OperationOutcome::Succeeded);
        readImage.assign(ImageBuffer, ImageBuffer + pattern.size());
        std::copy(pattern.begin(), pattern.end(), ImageBuffer);
    }

    SelectForFuzz(kind, device, rangeMode, 1);
    const std::vector<uint8_t> after = RunOn(kind, noisy, chip);
    const OperationOutcome outcome = LastOperation.outcome;
    if (kind != KindRead)
        FUZZ_CHECK(std::equal(pattern.begin(), pattern.end(), ImageBuffer));
    if (ChipRule() && outcome == OperationOutcome::Succeeded) {
        if (kind == KindWrite || kind == KindProgram)
            FUZZ_CHECK(after == written);
        else if (kind == KindRead)
            FUZZ_CHECK(std::equal(readImage.begin(), readImage.end(), ImageBuffer));
        else
            FUZZ_CHECK(!chipFault);
    }
    // Noise alone is the line's fault: the chip is blamed only where it really is not right.
    if (ChipRule() && !forced && outcome == OperationOutcome::ChipFault)
        FUZZ_CHECK(chipFault && (kind == KindCompare || kind == KindBlankCheck));
    if (kind == KindRead)
        std::copy(pattern.begin(), pattern.end(), ImageBuffer);
    return 0;
}
