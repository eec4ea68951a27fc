// The operation range dialog's logic: opening values, checks, buffer arithmetic, confirmation
// and acceptance.
#include "devices/range_dialog.h"

#include <cstdio>
#include <cstring>

#include "buffer/image_buffer.h"
#include "link/link_state.h"
#include "link/model_traits.h"

namespace {
// Device ends beyond what one buffer bank holds make every write load the buffer again.
constexpr uint32_t BankByteEnd = 0x7FFFF;
// A word device holds two bytes per address, so 0x40000 addresses fill the same 0x80000 bytes as
// the byte limit above.
constexpr uint32_t BankWordEnd = 0x3FFFF;

std::string FieldText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lX ", static_cast<unsigned long>(value));
    return text;
}

uint32_t ReadField(const std::string &text) {
    // The extra zeroed byte keeps the field terminated even when the text fills it; anything
    // beyond RangeFieldLimit is cut off before parsing.
    char field[RangeFieldLimit + 1] = {};
    std::size_t length = text.size() < RangeFieldLimit ? text.size() : RangeFieldLimit;
    std::memcpy(field, text.data(), length);
    return static_cast<uint32_t>(ParseHexField(field, static_cast<int>(length)));
}
} // namespace

std::string RangeDialogTitle(int operationKind) {
    switch (operationKind) {
    case 0:
        return "Read";
    case 1:
        return "Write";
    case 2:
        return "Program";
    case 3:
        return "Verify";
    default:
        return "";
    }
}

uint32_t RangeDialogDeviceEnd(const OperationRangeState &range, uint8_t deviceCode) {
    // An end the user once entered goes before both the fixed ends of the two codes below and the
    // device's own end.
    if (range.UserEndSet)
        return range.UserEnd;
    if (deviceCode == 0xB0)
        return 0x7FFFF;
    if (deviceCode == 0xC0)
        return 0xFFFFF;
    return range.DeviceEnd;
}

RangeDialogView OpenRangeDialog(int operationKind) {
    OperationRangeState &r = OperationRange;
    // The copy must come before the ends are adjusted below, so that AcceptRange also sees those
    // adjustments as changes that need a new download.
    DeviceState.RangeBeforeDialog = r;
    // Both buffer ends cover two bytes per device address: 2 * 0x7FFFF + 1 = 0xFFFFF, and 2 *
    // 0xFFFFF + 1 = 0x1FFFFF.
    if (DeviceSelection.DeviceCode == 0xB0)
        r.BufferEnd = 0xFFFFF;
    else if (DeviceSelection.DeviceCode == 0xC0)
        r.BufferEnd = 0x1FFFFF;
    // The shown end is stored back because CheckRangeEntry compares the field with it to tell
    // whether the user edited it.
    r.DeviceEnd = RangeDialogDeviceEnd(r, DeviceSelection.DeviceCode);
    RangeDialogView view;
    view.title = RangeDialogTitle(operationKind);
    view.deviceStart = FieldText(r.DeviceStart);
    view.deviceEnd = FieldText(r.DeviceEnd);
    view.bufferStart = FieldText(r.BufferStart);
    view.rangeMode = r.RangeMode;
    return view;
}

bool WordRuleApplies(int programmerModel, int wordDevice) {
    return !TraitsOf(programmerModel).recordStream && wordDevice == 1;
}

// The span is the offset of the last byte, not a count, hence the + 1 at each doubling. Device 0
// to 0x1FFF spans 0x1FFF in mode ALL, 0x3FFF in ODD or EVEN, and 0x7FFF when the word rule applies
// as well. deviceEnd must not be below deviceStart, or the unsigned subtraction wraps.
uint32_t BufferSpan(uint32_t deviceStart, uint32_t deviceEnd, int rangeMode, bool wordRule) {
    uint32_t span = deviceEnd - deviceStart;
    if (rangeMode == 1 || rangeMode == 2)
        span = 2 * span + 1;
    if (wordRule)
        span = 2 * span + 1;
    return span;
}

std::optional<CheckedRange> CheckRangeEntry(const RangeEntry &entry, int programmerModel,
                                            int wordDevice) {
    OperationRangeState &r = OperationRange;
    CheckedRange range;
    range.deviceStart = ReadField(entry.deviceStart);
    if (range.deviceStart > DeviceAddressLimit)
        return std::nullopt;
    range.deviceEnd = ReadField(entry.deviceEnd);
    // An edited end is remembered here, ahead of the remaining checks and the confirmation, and
    // RangeDialogDeviceEnd offers it at the next opening.
    if (range.deviceEnd != r.DeviceEnd) {
        r.UserEnd = range.deviceEnd;
        r.UserEndSet = 1;
    }
    if (range.deviceEnd > DeviceAddressLimit || range.deviceEnd < range.deviceStart)
        return std::nullopt;
    range.bufferStart = ReadField(entry.bufferStart);
    if (range.bufferStart > BufferAddressLimit)
        return std::nullopt;
    // A value outside 0 to 2 leaves the mode as it was.
    range.rangeMode =
        entry.checkedMode >= 0 && entry.checkedMode <= 2 ? entry.checkedMode : r.RangeMode;
    range.wordRule = WordRuleApplies(programmerModel, wordDevice);
    // The end is computed only after the device range has passed its checks, since BufferSpan
    // relies on their order.
    range.bufferEnd = range.bufferStart + BufferSpan(range.deviceStart, range.deviceEnd,
                                                     range.rangeMode, range.wordRule);
    // A valid start can still run past the buffer: 0x7FF000 with a span of 0x1FFF ends at
    // 0x800FFF. The second test catches a sum that wraps around 32 bits.
    if (range.bufferEnd > BufferAddressLimit || range.bufferEnd < range.bufferStart)
        return std::nullopt;
    return range;
}

std::string RangeConfirmationText(const CheckedRange &range) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "Device(%06X"
                  "\x81\x60" // ～
                  "%06X)\nBuffer(%06X"
                  "\x81\x60" // ～
                  "%06X)\n",
                  static_cast<unsigned>(range.deviceStart), static_cast<unsigned>(range.deviceEnd),
                  static_cast<unsigned>(range.bufferStart), static_cast<unsigned>(range.bufferEnd));
    return text;
}

std::string RangeModeStatusText(int rangeMode) {
    // Each text is padded to ten characters; an unknown mode reads as ALL.
    switch (rangeMode) {
    case 1:
        return "MODE:ODD  ";
    case 2:
        return "MODE:EVEN ";
    default:
        return "MODE:ALL  ";
    }
}

bool RangeNeedsDownload(const CheckedRange &range, const OperationRangeState &before) {
    // Past one bank the answer is yes even for an unchanged range. A byte device ending at exactly
    // 0x7FFFF still fits, and is downloaded again only if one of the values compared below
    // differs.
    if (range.deviceEnd > (range.wordRule ? BankWordEnd : BankByteEnd))
        return true;
    return range.deviceStart != before.DeviceStart || range.deviceEnd != before.DeviceEnd ||
           range.bufferStart != before.BufferStart || range.bufferEnd != before.BufferEnd ||
           range.rangeMode != before.RangeMode;
}

void AcceptRange(const CheckedRange &range, const OperationRangeState &before) {
    OperationRangeState &r = OperationRange;
    r.DeviceStart = range.deviceStart;
    r.DeviceEnd = range.deviceEnd;
    r.BufferStart = range.bufferStart;
    r.BufferEnd = range.bufferEnd;
    r.RangeMode = range.rangeMode;
    Ui().SetStatusText(1, RangeModeStatusText(range.rangeMode));
    // The comparison needs the separate earlier copy, as OperationRange already holds the new
    // values here. The flag is only ever raised, so a download already due is not lost when the
    // range stays the same.
    if (RangeNeedsDownload(range, before))
        ImageChanged = 1;
}

int RangeDialogOk(WindowRef dialog, const RangeEntry &entry) {
    // Nothing but the remembered user end changes until the entry is valid and confirmed; both
    // early returns leave the accepted range alone.
    std::optional<CheckedRange> range =
        CheckRangeEntry(entry, ProgrammerModel, DeviceSelection.WordDevice);
    if (!range) {
        Ui().ShowMessageBox(dialog, RangeAddressError, AppCaption, MbOk | MbIconWarning);
        return 0;
    }
    if (Ui().ShowMessageBox(dialog, RangeConfirmationText(*range), AppCaption,
                            MbOkCancel | MbIconWarning) != IdOk)
        return 0;
    // OpenRangeDialog must have run first, since it fills the range compared against here.
    AcceptRange(*range, DeviceState.RangeBeforeDialog);
    return 1;
}
