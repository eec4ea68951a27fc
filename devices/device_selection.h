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

// The devices' process-wide state, every field as at start-up; `DeviceState = {}` puts it back so.
struct DevicesState {
    DeviceSelectionState DeviceSelection;
    OperationRangeState OperationRange;
    // Positions last chosen in the selection dialog's maker, size and device lists, and the
    // number of selection changes since start-up. They live for the whole run and are shared by
    // the three models.
    int MakerIndex = 0;
    int SizeIndex = 0;
    int DeviceIndex = 0;
    int SelectionChangeCount = 0;
    // Selected as it was when the selection dialog opened; Cancel puts it back.
    int SavedSelected = 0;
    // The range as it was when the range dialog opened, for the checks of what the user entered.
    OperationRangeState RangeBeforeDialog;
};
extern DevicesState DeviceState;

// The fields by the names the rest of the program knows them by.
inline DeviceSelectionState &DeviceSelection = DeviceState.DeviceSelection;
inline OperationRangeState &OperationRange = DeviceState.OperationRange;
inline int &MakerIndex = DeviceState.MakerIndex;
inline int &SizeIndex = DeviceState.SizeIndex;
inline int &DeviceIndex = DeviceState.DeviceIndex;
inline int &SelectionChangeCount = DeviceState.SelectionChangeCount;
inline int &SavedSelected = DeviceState.SavedSelected;
