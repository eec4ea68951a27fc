// The banks of the largest Quorvel-33 devices: 0xB0 has two and 0xC0 four banks of 0x40000 words,
// each filling one 0x80000-byte bank of the programmer's buffer; every other device is one bank.
#pragma once
#include <cstdint>
#include <string>

// The last word address within one bank.
inline constexpr uint32_t BankLastWordAddress = 0x3FFFF;
// How far apart the banks' addresses lie, as the programmer reports them from the chip's start.
inline constexpr uint32_t BankAddressStep = 0x80000;

// 2 for 0xB0, 4 for 0xC0, 1 for every other code.
int BankCount(uint8_t deviceCode);
// "A0\r\n" to "A3\r\n": selects a bank on the programmer.
std::string BankSelectCommand(int bank);
