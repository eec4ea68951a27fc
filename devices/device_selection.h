// The device chosen for the programmer and the address range of the next operation.
#pragma once
#include <cstdint>
#include <string>

// The device name while none is chosen, and what a stored device without a name reads as.
inline constexpr const char *NoSelectDevice = "NO_SELECT_DEVICE";

struct DeviceSelectionState {
    int Selected = 0;
    std::string MakerName; // with its leading space, at most 31 characters
    std::string DeviceName = NoSelectDevice;
    std::string DeviceType; // "EP", "EE" or "FE"
    uint8_t DeviceCode = 0;
    int WordDevice = 0;        // 16-bit device: the image holds two bytes per device address
    uint8_t WordByteOrder = 0; // 0 EVENLOW, 1 EVENHIGH
    uint32_t DeviceLastAddress = 0;
};

struct OperationRangeState {
    uint32_t DeviceStart = 0;
    uint32_t DeviceEnd = 0; // at most 0x1FFFFF
    uint32_t BufferStart = 0;
    uint32_t BufferEnd = 0; // at most 0x7FFFFF
    int RangeMode = 0;      // 0 ALL, 1 ODD, 2 EVEN
    uint32_t UserEnd = 0;
    int UserEndSet = 0;
};

extern DeviceSelectionState DeviceSelection;
extern OperationRangeState OperationRange;
