// The device selection dialog's logic: remembered positions, model checks, taking the choice.
#include "devices/selection_dialog.h"

#include "devices/device_catalogue.h"
#include "devices/device_selection.h"
#include "link/link_state.h"
#include "link/model_traits.h"

namespace {
// "Now,Did Not Current Version" followed by the Japanese sentence
// "現在のQuorvel本体のバージョンでは選択できません".
const char *const OldFirmwareJapaneseWarning =
    "Now,Did Not Current Version"
    "\x8C\xBB" /* 現 */ "\x8D\xDD" /* 在 */ "\x82\xCC" /* の */ "Quorvel"
    "\x96\x7B" /* 本 */ "\x91\xCC" /* 体 */ "\x82\xCC" /* の */ "\x83\x6F" /* バ */
    "\x81\x5B" /* ー */ "\x83\x57" /* ジ */ "\x83\x87" /* ョ */ "\x83\x93" /* ン */
    "\x82\xC5" /* で */ "\x82\xCD" /* は */ "\x91\x49" /* 選 */ "\x91\xF0" /* 択 */
    "\x82\xC5" /* で */ "\x82\xAB" /* き */ "\x82\xDC" /* ま */ "\x82\xB9" /* せ */
    "\x82\xF1" /* ん */;

// Codes that newer firmware introduced: low digit B or C, or high digit D.
bool NeedsNewerFirmware(uint8_t code) {
    int low = code & 0x0F;
    int high = code >> 4;
    return low == 0xB || low == 0xC || high == 0xD;
}

DeviceCheck Refuse(const char *warning, const char *status) {
    return DeviceCheck{1, warning, status};
}
} // namespace

DeviceCheck CheckDeviceForModel(int model, uint8_t code, int firmwareHundredths) {
    if (model == 33) {
        if (firmwareHundredths < 158 && NeedsNewerFirmware(code))
            return Refuse("Now,Quorvel Can't Select This Device.", "Please Select The Device.");
        return {};
    }
    if (model == 22) {
        if (code >= 0xB0 && code <= 0xCF)
            return Refuse("You Can Not Use The Device In Current Version.",
                          "Please Select Device.");
        if (firmwareHundredths < 135 && NeedsNewerFirmware(code))
            return Refuse("You Can Not Use The Device In Current Version.", "Please Select Device");
        if (firmwareHundredths >= 135 && firmwareHundredths < 137 && code == 0x4E)
            return Refuse(OldFirmwareJapaneseWarning, "Please Select Device.");
        return {};
    }
    // The Quorvel-11 catalogue is offered for any other model value, but checked only on a
    // Quorvel-11 itself.
    if (model == 11 && code >= 0x12)
        return Refuse("Quorvel-11 Can't Select This Device.", "Please Select Device.");
    return {};
}

std::string AdapterNotice(int model, uint8_t code) {
    if (model == 33) {
        if (code == 0xA4 || code == 0xB0 || code == 0xC0)
            return "This Devuce Is\n\n Necessary QV-XB-33-K7RN Of The Adapter";
        return {};
    }
    if (model == 22) {
        if (code == 0xA4)
            return "This Device Necessary\n\n  QV-XB-22-K7RN Of The Adapter.";
        return {};
    }
    if (model == 11 && (code == 0x10 || code == 0x11))
        return "This Device Necessary QV-11-XB Of The Adapter";
    return {};
}

int IsWordDeviceCode(uint8_t code) {
    return code >= 0x80 && !(code >= 0xD0 && code <= 0xDF);
}

AcceptedCode AcceptedCodeForModel(int model, uint8_t code) {
    if (!TraitsOf(model).wordDevices)
        return {code, 0};
    // The adapter presents the 0xA4 parts to the programmer as 0xA3 word devices.
    if (code == 0xA4)
        return {0xA3, 1};
    return {code, IsWordDeviceCode(code)};
}

void SelectionDialogOpened() {
    SavedSelected = DeviceSelection.Selected;
    DeviceSelection.Selected = 0;
}

void MakerChosen(int position) {
    MakerIndex = position;
    ++SelectionChangeCount;
}

void SizeChosen(int position) {
    SizeIndex = position;
    ++SelectionChangeCount;
}

void DeviceChosen(int position) {
    DeviceIndex = position;
    ++SelectionChangeCount;
}

void SelectionCancelled() {
    DeviceSelection.Selected = SavedSelected;
}

int TakeChosenDevice(WindowRef owner, int model) {
    // Fewer than three changes means the user has not yet chosen maker, size and device.
    if (SelectionChangeCount < 3)
        return 0;
    const DeviceCatalogue &catalogue = CatalogueForModel(model);
    std::vector<std::string> entries = CellEntries(catalogue, MakerIndex, SizeIndex);
    if (DeviceIndex < 0 || DeviceIndex >= static_cast<int>(entries.size()))
        return 0;
    DeviceEntryParts parts = SplitDeviceEntry(entries[static_cast<std::size_t>(DeviceIndex)]);
    DeviceSelectionState &d = DeviceSelection;
    d.MakerName = catalogue.makers[MakerIndex];
    d.DeviceName = parts.name;
    d.DeviceType = parts.type;
    d.DeviceCode = parts.code;

    DeviceCheck check = CheckDeviceForModel(model, parts.code, FirmwareHundredths);
    if (check.refused) {
        Ui().ShowMessageBox(owner, check.warning, AppCaption, MbOk | MbIconWarning);
        d.Selected = 0;
        Ui().SetStatusText(0, check.status);
        return 0;
    }

    d.Selected = 1;
    std::string notice = AdapterNotice(model, parts.code);
    if (!notice.empty())
        Ui().ShowMessageBox(owner, notice, AppCaption, MbOk | MbIconInformation);
    AcceptedCode accepted = AcceptedCodeForModel(model, parts.code);
    d.DeviceCode = accepted.code;
    d.WordDevice = accepted.wordDevice;
    OperationRange.UserEndSet = 0;
    Ui().SetStatusText(0, d.MakerName + "  " + d.DeviceName);
    return 1;
}
