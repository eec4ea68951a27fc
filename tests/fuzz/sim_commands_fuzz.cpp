// The simulator's side of the line: whatever bytes the host sends, in whatever pieces and with
// whatever pauses, the simulated programmer of each model takes them, answers within its bounds and
// keeps its buffers whole.
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "sim/programmer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    SimConfig config;
    const int models[] = {11, 22, 33};
    config.model = models[in.ConsumeIntegralInRange<int>(0, 2)];
    if (in.ConsumeBool()) {
        config.hasDevice = true;
        config.deviceCode = in.ConsumeIntegral<uint8_t>();
        config.deviceMaker = " AMD";
        config.deviceName = "Am27C256";
    }
    config.rxTimeoutMs = 1000;
    // One programmer for the whole run: each input starts it afresh from SimInit, which refills
    // the chip and the buffer in the storage the last input left, instead of mapping 4 MiB anew.
    static SimProgrammer sim;
    std::vector<uint8_t> chip = std::move(sim.chip), buffer = std::move(sim.buffer);
    sim = SimProgrammer{};
    sim.chip = std::move(chip);
    sim.buffer = std::move(buffer);
    std::string error;
    if (!SimInit(sim, config, nullptr, error))
        return 0;
    double now = 0;
    // As the port does: the programmer's clock moves to now, and what it answers goes out on the
    // line at once.
    auto pump = [&] {
        SimTick(sim, now);
        if (!sim.out.empty()) {
            sim.out.clear();
            SimTouch(sim, now);
            SimSent(sim, now);
        }
    };
    while (in.remaining_bytes() > 0) {
        std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(piece);
        bool understood = in.ConsumeIntegralInRange<int>(0, 15) != 0;
        SimReceive(sim, bytes.data(), bytes.size(), understood, now);
        pump();
        now += in.ConsumeIntegralInRange<int>(0, 3) * 0.4;
        double deadline = SimDeadline(sim);
        if (in.ConsumeBool() && deadline > now && deadline < now + 100)
            now = deadline;
        pump();
        FUZZ_CHECK(sim.chip.size() == kSimChipBytes);
        FUZZ_CHECK(sim.buffer.size() ==
                   static_cast<std::size_t>(kSimBufferBanks) * kSimBankBufferBytes);
    }
    return 0;
}
