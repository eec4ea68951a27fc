// The simulated chip and RAM buffer cell by cell, and the device set-up both command sets share.
#pragma once
#include <cstdint>
#include <string>

struct SimProgrammer;

namespace qvsim {

// The selected bank's part of the buffer.
uint8_t *BankBuffer(SimProgrammer &sim);
// Bytes a device unit takes: 2 for a word device, else 1.
unsigned Width(const SimProgrammer &sim);
// Absolute device unit of an address within the selected bank.
uint32_t AbsoluteUnit(const SimProgrammer &sim, uint32_t x);
// A device unit of the chip (a word device's words are stored low byte first).
uint32_t ReadUnit(const SimProgrammer &sim, uint32_t unit);
void StoreUnit(SimProgrammer &sim, uint32_t unit, uint32_t value);
// An erased unit: 0xFF or 0xFFFF.
uint32_t BlankValue(const SimProgrammer &sim);
// A unit in the selected bank's buffer, in the byte order the host set with TW.
uint32_t BufferUnit(SimProgrammer &sim, uint32_t offset);
void SetBufferUnit(SimProgrammer &sim, uint32_t offset, uint32_t value);
// What a unit adds to the check sum: both bytes of a word.
uint32_t UnitSum(uint32_t value);
// A unit's data as replies show it: two digits, four for a word device.
std::string DataText(const SimProgrammer &sim, uint32_t value);

// Makes the code the selected device, in bank 0, with the stuck cell of --not-blank in place.
void SelectDevice(SimProgrammer &sim, uint8_t code, const std::string &maker,
                  const std::string &name);
// The cell of the not-blank fault holds its data whenever a device is set up or erased.
void ApplyStuckCell(SimProgrammer &sim);
// Whether the device set-up refuses the code; `byFault` tells a refusal by --refuse-device from
// one by the model's table or firmware.
bool DeviceRefused(const SimProgrammer &sim, uint8_t code, bool &byFault);

} // namespace qvsim
