// What the simulated programmer knows of the chips it takes, by device code, model and firmware.
#pragma once
#include <cstdint>
#include <string>

// Geometry of one device code on one programmer model.
struct SimDevice {
    bool known = false;       // the programmer's own table holds the code
    uint32_t lastAddress = 0; // highest device address, in device units (bytes or words)
    bool word = false;        // 16-bit device: addresses count words
    int banks = 1;            // 2 for 0xB0, 4 for 0xC0 (256K words each), else 1
    int typeNumber = 0;       // 0x00 EPROM, 0x10 EEPROM, 0x20 flash, as the US0 reply reports it
};

// Chip bytes a word or byte device occupies behind the programmer: (lastAddress + 1) x width.
uint32_t SimDeviceBytes(const SimDevice &device);
// Device units in one bank: 0x40000 words for banked devices, else the whole device.
uint32_t SimBankUnits(const SimDevice &device);

// The table of the given model (11, 22 or 33) for a code.
SimDevice SimLookupDevice(int model, uint8_t code);

// Whether the firmware of the model at the given version accepts the code: the Quorvel-22
// takes no 0xB0..0xCF devices, the newer device codes need 1.58 on a Quorvel-33 and 1.35 on
// a Quorvel-22, and Quorvel-22 firmware 1.35 and 1.36 refuse 0x4E.
// Versions are in hundredths (1.58 is 158).
bool SimFirmwareAcceptsDevice(int model, int firmwareHundredths, uint8_t code);

// Whether the firmware knows the block transfers (LX0, SX): 1.57 on a Quorvel-33, 1.35 on a
// Quorvel-22.
bool SimFirmwareHasBlockTransfers(int model, int firmwareHundredths);
