// Bank counts and the bank select command.
#include "operations/banks/banks.h"

#include <cstdio>

// Maps a device code to its bank count and a zero-based bank number to the line that selects it.
int BankCount(uint8_t deviceCode) {
    switch (deviceCode) {
    case 0xB0:
        return 2;
    case 0xC0:
        return 4;
    default:
        return 1;
    }
}

std::string BankSelectCommand(int bank) {
    char text[16];
    std::snprintf(text, sizeof text, "A%d\r\n", bank);
    return text;
}
