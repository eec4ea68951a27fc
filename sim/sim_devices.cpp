// Device table of the simulated programmers: sizes by the code's size group, firmware gates.
#include "sim/sim_devices.h"

// Derives a chip's size, word width, banks and type from its device code, and separately decides
// which codes and block commands a firmware version takes. SimLookupDevice picks the table by
// model, and the size functions work on the geometry it returns. A code outside the table comes
// back with known false and lastAddress 0, which the size functions would count as a single unit,
// so known has to be looked at first. No state is kept between calls.
uint32_t SimDeviceBytes(const SimDevice &device) {
    return (device.lastAddress + 1) * (device.word ? 2u : 1u);
}

uint32_t SimBankUnits(const SimDevice &device) {
    return device.banks > 1 ? 0x40000u : device.lastAddress + 1;
}

// The type doesn't follow the size group: 0x4A is EEPROM, 0x4B flash and 0x40 EPROM, though all
// three get the same lastAddress.
static int TypeOfCode(uint8_t code) {
    switch (code) {
    case 0x0E:
    case 0x0F:
    case 0x2E:
    case 0x4A:
    case 0x4E:
        return 0x10;
    case 0x2F:
    case 0x3F:
    case 0x4B:
    case 0x4D:
    case 0x4F:
    case 0x6F:
    case 0x9F:
        return 0x20;
    default:
        return (code >= 0xD0 && code <= 0xDF) ? 0x20 : 0x00;
    }
}

static SimDevice Quorvel11Device(uint8_t code) {
    SimDevice d;
    if (code > 0x11)
        return d;
    d.known = true;
    if (code == 0x00)
        d.lastAddress = 0xFFF;
    else if (code <= 0x03)
        d.lastAddress = 0x1FFF;
    else if (code <= 0x06)
        d.lastAddress = 0x3FFF;
    else if (code <= 0x08)
        d.lastAddress = 0x7FFF;
    else if (code == 0x09)
        d.lastAddress = 0xFFFF;
    else
        d.lastAddress = 0x1FFFF; // 1 Mbit parts, the 16-bit ones read as a byte stream
    return d;
}

static SimDevice BufferedDevice(int model, uint8_t code) {
    SimDevice d;
    unsigned high = code >> 4;
    d.known = true;
    d.typeNumber = TypeOfCode(code);
    // Code 0x00 must be tested before its group, since it is 4K while 0x01 to 0x0F are 8K.
    if (code == 0x00)
        d.lastAddress = 0xFFF;
    else if (high == 0x0)
        d.lastAddress = 0x1FFF;
    else if (high == 0x1)
        d.lastAddress = 0x3FFF;
    else if (high == 0x2)
        d.lastAddress = 0x7FFF;
    else if (high == 0x3)
        d.lastAddress = 0xFFFF;
    else if (high == 0x4 || high == 0x5)
        d.lastAddress = 0x1FFFF;
    else if (high == 0x6)
        d.lastAddress = 0x3FFFF;
    else if (high == 0x7)
        d.lastAddress = 0x7FFFF;
    else if (high == 0x8) {
        d.lastAddress = 0xFFFF;
        d.word = true;
    } else if (high == 0x9) {
        d.lastAddress = 0x1FFFF;
        d.word = true;
    } else if (high == 0xA) {
        d.lastAddress = 0x3FFFF;
        d.word = true;
    } else if (code == 0xB0 && model == 33) {
        // 0x80000 words are two banks of 0x40000, or 0x100000 bytes. On another model 0xB0 falls
        // through to the unknown case.
        d.lastAddress = 0x7FFFF;
        d.word = true;
        d.banks = 2;
    } else if (code == 0xC0 && model == 33) {
        d.lastAddress = 0xFFFFF;
        d.word = true;
        d.banks = 4;
    } else if (high == 0xD) {
        // 8-bit flash: the 2 Mbit parts are D2 and D6, the rest 1 Mbit.
        d.lastAddress = (code == 0xD2 || code == 0xD6) ? 0x3FFFF : 0x1FFFF;
    } else {
        // Resets everything, because known and typeNumber were already set above.
        d = SimDevice();
    }
    return d;
}

SimDevice SimLookupDevice(int model, uint8_t code) {
    return model == 11 ? Quorvel11Device(code) : BufferedDevice(model, code);
}

static bool NeedsNewFirmware(uint8_t code) {
    unsigned low = code & 0x0F, high = code >> 4;
    return low == 0xB || low == 0xC || high == 0xD;
}

// Looks at the version and code only, not at the device table: a Quorvel-33 at 1.58 accepts 0xF0
// here although SimLookupDevice doesn't know it.
bool SimFirmwareAcceptsDevice(int model, int firmware, uint8_t code) {
    if (model == 33)
        return !(firmware < 158 && NeedsNewFirmware(code));
    if (model == 22) {
        if (code >= 0xB0 && code <= 0xCF)
            return false;
        if (firmware < 135 && NeedsNewFirmware(code))
            return false;
        // 0x4E is refused in these two versions only; firmware before 1.35 takes it, as does 1.37.
        if (firmware >= 135 && firmware < 137 && code == 0x4E)
            return false;
        return true;
    }
    return code <= 0x11;
}

bool SimFirmwareHasBlockTransfers(int model, int firmware) {
    if (model == 33)
        return firmware >= 157;
    if (model == 22)
        return firmware >= 135;
    return false;
}
