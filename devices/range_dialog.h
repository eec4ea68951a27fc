// What the operation range dialog MODE_SET does apart from its window: the values it opens with,
// the checks and buffer arithmetic of OK, the confirmation text, and taking a confirmed range
// into OperationRange. The window procedure only moves texts between these and its controls.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "devices/device_selection.h"
#include "platform/ui.h"

// The largest device address and the largest image address a range may name.
inline constexpr uint32_t DeviceAddressLimit = 0x1FFFFF;
inline constexpr uint32_t BufferAddressLimit = 0x7FFFFF;
// Each field is read with this many characters at most.
inline constexpr int RangeFieldLimit = 127;

inline constexpr const char *RangeAddressError = "Address Error.";

// What MODE_SET shows when it opens.
struct RangeDialogView {
    std::string title;       // the operation's name
    std::string deviceStart; // "%08lX "
    std::string deviceEnd;
    std::string bufferStart;
    int rangeMode = 0; // the radio button to check: 0 ALL, 1 ODD, 2 EVEN
};

// "Read", "Write", "Program" or "Verify" for OperationKind 0 to 3; empty for any other kind.
std::string RangeDialogTitle(int operationKind);

// The device end MODE_SET opens on for the device of `deviceCode`: a banked device's whole end, or
// the range's own, and the user's own end over either while UserEndSet holds. A set-up that made
// the whole device the range again does not change it.
uint32_t RangeDialogDeviceEnd(const OperationRangeState &range, uint8_t deviceCode);

// Opening: the banked devices (0xB0, 0xC0) take their whole ends, the user's own end comes back
// while UserEndSet holds, and the view is made from the result. Changes OperationRange as the
// dialog does when it opens, and remembers the range as it was before for the ImageChanged rule
// of RangeDialogOk.
RangeDialogView OpenRangeDialog(int operationKind);

// The fields as the user left them, and the mode of the checked radio button (-1: none checked).
struct RangeEntry {
    std::string deviceStart;
    std::string deviceEnd;
    std::string bufferStart;
    int checkedMode = -1;
};

// A range that passed every check, with its buffer end worked out.
struct CheckedRange {
    uint32_t deviceStart = 0;
    uint32_t deviceEnd = 0;
    uint32_t bufferStart = 0;
    uint32_t bufferEnd = 0;
    int rangeMode = 0;
    bool wordRule = false; // each device address takes two buffer bytes
};

// The Quorvel-22/33 hold a word device's two bytes per address in their buffer; the Quorvel-11
// streams bytes whatever the device is.
bool WordRuleApplies(int programmerModel, int wordDevice);
// Buffer bytes after the first one that a device range takes: ODD and EVEN use every other byte,
// and the word rule doubles again.
uint32_t BufferSpan(uint32_t deviceStart, uint32_t deviceEnd, int rangeMode, bool wordRule);

// Reads the fields with ParseHexField and checks them in order against OperationRange's current
// values; nullopt for "Address Error.". A typed device end that differs from the current DeviceEnd
// is kept as UserEnd (UserEndSet) once the device start has passed, even if a later check fails.
std::optional<CheckedRange> CheckRangeEntry(const RangeEntry &entry, int programmerModel,
                                            int wordDevice);

// "Device(%06X～%06X)\nBuffer(%06X～%06X)\n".
std::string RangeConfirmationText(const CheckedRange &range);

// "MODE:ALL  ", "MODE:ODD  " or "MODE:EVEN ".
std::string RangeModeStatusText(int rangeMode);

// Whether the programmer's buffer must be loaded again after `range` replaces `before`: a device
// end above what one buffer bank holds (0x7FFFF bytes, 0x3FFFF words), or any value changed.
bool RangeNeedsDownload(const CheckedRange &range, const OperationRangeState &before);

// Takes a confirmed range: OperationRange, status bar part 1 and ImageChanged.
void AcceptRange(const CheckedRange &range, const OperationRangeState &before);

// OK: checks the entry with the current model and device, shows "Address Error." or the
// confirmation (boxes owned by `dialog`), and takes the range when confirmed. 1 when the dialog
// closes with the range taken, 0 when it stays open with nothing taken.
int RangeDialogOk(WindowRef dialog, const RangeEntry &entry);
