// Chip and buffer cells of the simulated programmer, and the device selection both models share.
#include "sim/chip_cells.h"

#include <algorithm>

#include "sim/programmer.h"
#include "sim/reply_text.h"

namespace qvsim {

// Each bank owns a fixed 0x80000-byte slice, so bank 2 starts at byte 0x100000. The pointer
// addresses bytes for both device widths.
uint8_t *BankBuffer(SimProgrammer &sim) {
    return sim.buffer.data() + static_cast<size_t>(sim.setup.bank) * kSimBankBufferBytes;
}

unsigned Width(const SimProgrammer &sim) {
    return sim.setup.device.word ? 2u : 1u;
}

// Counts in device units, not bytes, and checks no range. ReadUnit and StoreUnit do the doubling
// for word devices.
uint32_t AbsoluteUnit(const SimProgrammer &sim, uint32_t x) {
    return static_cast<uint32_t>(sim.setup.bank) * SimBankUnits(sim.setup.device) + x;
}

uint32_t ReadUnit(const SimProgrammer &sim, uint32_t unit) {
    if (sim.setup.device.word)
        return sim.chip[2 * unit] | (sim.chip[2 * unit + 1] << 8);
    return sim.chip[unit];
}

// Overwrites the cell outright instead of only clearing bits, and marks the chip changed even when
// the value was already there.
void StoreUnit(SimProgrammer &sim, uint32_t unit, uint32_t value) {
    if (sim.setup.device.word) {
        sim.chip[2 * unit] = static_cast<uint8_t>(value);
        sim.chip[2 * unit + 1] = static_cast<uint8_t>(value >> 8);
    } else {
        sim.chip[unit] = static_cast<uint8_t>(value);
    }
    sim.chipChanged = true;
}

uint32_t BlankValue(const SimProgrammer &sim) {
    return sim.setup.device.word ? 0xFFFFu : 0xFFu;
}

// `offset` is in bytes, unlike the unit index of ReadUnit, so a word device's callers must scale
// it. Bytes 34 12 read as 0x1234 with word order 0 and as 0x3412 otherwise.
uint32_t BufferUnit(SimProgrammer &sim, uint32_t offset) {
    const uint8_t *b = BankBuffer(sim) + offset;
    if (!sim.setup.device.word)
        return b[0];
    return sim.setup.wordOrder == 0 ? (b[0] | (b[1] << 8)) : ((b[0] << 8) | b[1]);
}

void SetBufferUnit(SimProgrammer &sim, uint32_t offset, uint32_t value) {
    uint8_t *b = BankBuffer(sim) + offset;
    if (!sim.setup.device.word) {
        b[0] = static_cast<uint8_t>(value);
    } else if (sim.setup.wordOrder == 0) {
        b[0] = static_cast<uint8_t>(value);
        b[1] = static_cast<uint8_t>(value >> 8);
    } else {
        b[0] = static_cast<uint8_t>(value >> 8);
        b[1] = static_cast<uint8_t>(value);
    }
}

// A word 0x1234 adds 0x12 + 0x34 = 0x46; a byte device's value has no high part, so it adds
// itself.
uint32_t UnitSum(uint32_t value) {
    return (value & 0xFF) + ((value >> 8) & 0xFF);
}

std::string DataText(const SimProgrammer &sim, uint32_t value) {
    return sim.setup.device.word ? Format("%04X", value) : Format("%02X", value);
}

void ApplyStuckCell(SimProgrammer &sim) {
    if (!sim.config.notBlank || !sim.setup.hasDevice)
        return;
    if (sim.config.notBlankAddress > sim.setup.device.lastAddress)
        return;
    // The mask cuts the configured data to the device's width: 0x1234 becomes 0x34 on a byte
    // device.
    StoreUnit(sim, sim.config.notBlankAddress, sim.config.notBlankData & BlankValue(sim));
    LogFormat(sim.log, "FAULT", "not-blank cell %05X holds %s", sim.config.notBlankAddress,
              DataText(sim, sim.config.notBlankData & BlankValue(sim)).c_str());
}

void SelectDevice(SimProgrammer &sim, uint8_t code, const std::string &maker,
                  const std::string &name) {
    SimSetup &setup = sim.setup;
    setup.hasDevice = true;
    setup.code = code;
    setup.device = SimLookupDevice(sim.config.model, code);
    setup.maker = maker;
    setup.name = name;
    setup.bank = 0;
    // Must come last: it reads the device's width and last address set above. The buffer start and
    // word order are left as they were.
    ApplyStuckCell(sim);
}

bool DeviceRefused(const SimProgrammer &sim, uint8_t code, bool &byFault) {
    // Configured refusals are tested first, so a code that the table would also reject still
    // counts as a fault.
    byFault = sim.config.refuseAll ||
              std::find(sim.config.refusedCodes.begin(), sim.config.refusedCodes.end(), code) !=
                  sim.config.refusedCodes.end();
    if (byFault)
        return true;
    return !SimLookupDevice(sim.config.model, code).known ||
           !SimFirmwareAcceptsDevice(sim.config.model, sim.firmwareHundredths, code);
}

} // namespace qvsim
