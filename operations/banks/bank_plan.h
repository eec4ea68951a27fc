// How a Quorvel-22/33 operation walks the banks of a device: devices with code 0xB0 have two
// banks and 0xC0 four, of 0x40000 device words and 0x80000 bytes of the programmer's buffer each;
// every other device is one bank. Pure: inputs in, plan out.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr uint32_t BankBufferBytes = 0x80000;

struct BankStep {
    int bank;                                 // 1 to 4; selected with "A0" to "A3"
    uint32_t deviceFirst, deviceLast;         // device range within the bank (device units)
    uint32_t programmerFirst, programmerLast; // byte range of the programmer's buffer
    uint32_t imageStart;                      // image address of programmerFirst
};

struct BankPlan {
    int layout = 0; // the transfer layout (transfer_layout.h)
    std::vector<BankStep> banks;
};

// The bank of a device address.
int BankOf(uint8_t deviceCode, uint32_t address);
// Banks from the one of deviceStart to the one of deviceEnd, in order. The image holds the whole
// range in one piece from bufferStart, as the range dialog showed it.
BankPlan PlanBanks(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart, int rangeMode,
                   uint8_t deviceCode, int wordDevice);
