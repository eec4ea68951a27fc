// The blank check: whether the chip is still erased over the device range. The Quorvel-11 checks
// in one command; the Quorvel-22/33 check bank by bank.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

inline constexpr const char *BlankCheckProgressText = "Blank Check Now...";
inline constexpr const char *BlankCheckOkText = "Blank Check OK";
// The Quorvel-11 reports an address outside the device.
inline constexpr const char *BlankCheckAddressErrorText = "Address Error";

// "Blank Check Error\nAddress:    %08X\nData:     %04X".
std::string BlankCheckErrorText(uint32_t address, uint32_t data);

// "RB %lX,%lX\r\n" (Quorvel-11).
std::string Quorvel11BlankCheckCommand(uint32_t deviceStart, uint32_t deviceEnd);
// "BL%lX,%lX\r\n" (Quorvel-22/33, one bank).
std::string BankBlankCheckCommand(uint32_t deviceStart, uint32_t bankEnd);

// The banks a Quorvel-22/33 checks and the end address sent with each: the banked devices check
// every bank to its end, any other device to `deviceEnd`.
struct BlankCheckBanks {
    int count;
    uint32_t endAddress;
};
BlankCheckBanks BlankCheckBankTable(uint8_t deviceCode, uint32_t deviceEnd);

// One bank of a Quorvel-22/33 blank check: the bank to select, the range sent with "BL" (within
// the bank), and what turns an address the programmer reports in it into the chip's address.
struct BlankCheckStep {
    int bank; // 1 to 4; selected with "A0" to "A3"
    uint32_t first, last;
    uint32_t offset;
};
// The check from `deviceStart` to the end of the device, bank by bank as the write and read walk
// them: no bank before the one of `deviceStart`, that one from `deviceStart` within it and every
// later one from 0, each to the table's end address.
std::vector<BlankCheckStep> PlanBlankCheck(uint8_t deviceCode, int wordDevice, uint32_t deviceStart,
                                           uint32_t deviceEnd);

// A Quorvel-11 "RB" reply, judged by every byte: "RB OK" CR LF is blank and nothing else is;
// "NG" at positions 3 and 4 when a location is not blank, then a lower-case 'a' at 7 for an
// address outside the device, or the address (five hexadecimal digits) at 7 to 11 and the data
// (two) at 13 and 14. Any other line is `garbled`: neither blank nor a report of the chip.
struct Quorvel11BlankReply {
    bool notBlank = false;
    bool addressOutOfRange = false;
    bool garbled = false;
    uint32_t address = 0;
    uint32_t data = 0;
    bool Blank() const { return !notBlank && !garbled; }
};
Quorvel11BlankReply ParseQuorvel11BlankReply(std::string_view reply);

// A Quorvel-22/33 "BL" reply "SS:AAAAA,DD", judged by every byte: status 0 is blank; any other
// status with exactly the address within the bank (five or six hexadecimal digits) and the data
// (four digits on a word device, two otherwise) is a location not blank. `readable` is false for
// anything else: a line that is not well formed (WellFormedStatus), or a non-zero status without
// those fields; `refused` then tells a code of the programmer's error table (its message is the
// report) from a damaged line.
struct BankBlankReply {
    bool readable = false;
    bool refused = false;
    uint8_t status = 0;
    uint32_t address = 0;
    uint32_t data = 0;
};
BankBlankReply ParseBankBlankReply(std::string_view reply, int wordDevice);

// The blank-check worker: takes the operation mutex, checks the selected device from DeviceStart
// to DeviceEnd (on the banked devices, to the end of their last bank), closes the progress window
// before its result box, and ends with `mainWindow` enabled and the mutex released. LastOperation
// holds the outcome, and where a location is not blank, its address and data.
void BlankCheckWorker(WindowRef mainWindow);
