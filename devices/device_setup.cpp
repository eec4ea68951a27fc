// The device set-up exchange with the programmer, the restore after connecting, and the stored
// device.
#include "devices/device_setup.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "devices/device_catalogue.h"
#include "devices/device_search.h"
#include "devices/device_selection.h"
#include "devices/device_settings.h"
#include "devices/selection_dialog.h"
#include "devices/setup_replies.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/model_traits.h"
#include "link/message_table.h"
#include "link/port_setup.h"
#include "platform/settings_store.h"

namespace {
// Sends one set-up command and waits for its reply line. The programmer answers these at once, so
// the wait is the quick one: a silent programmer costs the GUI thread seconds, not minutes. A
// reply cut off by a port error or by the wait limit is no answer: a set-up the programmer never
// confirmed whole is not taken for an accepted one.
Reply Exchange(WindowRef owner, const std::string &command) {
    LinkSendText(owner, command.c_str());
    return LinkReadQuickReply(owner);
}

// The last address that the Quorvel-11 catalogue's size row gives the selected device ("  4KByte(
// 32kbit)": FFF), when the catalogue holds it.
std::optional<uint32_t> CatalogueLastAddress() {
    const DeviceSelectionState &d = DeviceSelection;
    const std::string maker =
        d.MakerName.empty() || d.MakerName[0] != ' ' ? d.MakerName : d.MakerName.substr(1);
    for (const DeviceMatch &m : FindDevice(CatalogueForModel(11), d.DeviceName, maker)) {
        if (m.parts.name != d.DeviceName || m.parts.code != d.DeviceCode)
            continue;
        unsigned kilo = 0;
        char unit[5] = {};
        if (std::sscanf(m.sizeLabel.c_str(), " %uK%4s", &kilo, unit) != 2 || kilo == 0)
            return std::nullopt;
        const uint32_t bytes = kilo * 1024u * (std::strcmp(unit, "Word") == 0 ? 2u : 1u);
        return bytes - 1;
    }
    return std::nullopt;
}

enum class Remembered { Whole, Broken, Silent };

// Sends one US query and reads its line. A line that does not arrive whole within the link's
// short read is asked for once more; Broken when it still does not come whole, Silent when the
// last try brought no byte at all (or the port failed).
Remembered QueryRemembered(WindowRef owner, const char *command, char *line, std::size_t size) {
    bool answered = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        LinkSendText(owner, command);
        std::memset(line, 0, size);
        if (LinkReadLine(owner, line, size))
            return Remembered::Whole;
        answered = line[0] != '\0' && !LinkPortFailed();
    }
    std::memset(line, 0, size);
    return answered ? Remembered::Broken : Remembered::Silent;
}

void ForgetSelection() {
    DeviceSelection.Selected = 0;
    DeviceSelection.MakerName.clear();
    DeviceSelection.DeviceName.clear();
    Ui().SetStatusText(0, "Please Select Device.");
}

void RefuseSetup(WindowRef owner) {
    ShowMessage(owner, 23);
    ForgetSelection();
}

// The programmer stopped answering (or the port failed) in the middle of the set-up or the
// restore. One box says so (the link's own, when it has shown one); nothing more is sent, since
// every further line would only wait out the same silence and box it again. The set-up counts as
// not made, and the link as lost: the next command or Device Select connects afresh first.
void SetupLinkLost(WindowRef owner, bool linkHasTold) {
    if (!linkHasTold && !LinkPortFailureTold())
        Ui().ShowMessageBox(owner, QuickReplyTimeoutMessage, AppCaption, MbOk | MbIconWarning);
    MarkLinkInDoubt();
    LinkConfirmed = 0;
    ForgetSelection();
}

// The range stored for another device is brought inside this one: a start past its end would be
// sent as it is (a blank check of "BL3FFF0,1FFF" on an 8 KiB chip), and the programmer's refusal
// would read as a chip that is not blank.
void BringRangeInside(uint32_t lastAddress) {
    OperationRange.DeviceEnd = lastAddress;
    if (OperationRange.DeviceStart > lastAddress)
        OperationRange.DeviceStart = 0;
}

void TakeLastAddress(uint32_t lastAddress) {
    DeviceSelection.DeviceLastAddress = lastAddress;
    // Every set-up makes the whole device the operation's range again.
    BringRangeInside(lastAddress);
}

void ShowSelectedDevice() {
    Ui().SetStatusText(0, DeviceSelection.MakerName + "   " + DeviceSelection.DeviceName);
}

// A device restored from the settings file: the word width follows from its code as when it was
// chosen, so a word device is never run as a byte device after a restart.
void DeriveWordDevice() {
    DeviceSelection.WordDevice =
        TraitsOf(ProgrammerModel).wordDevices ? IsWordDeviceCode(DeviceSelection.DeviceCode) : 0;
}

void RestoreQuorvel11(WindowRef owner) {
    ModelName = "Quorvel-11";
    if (!DeviceSelection.Selected) {
        if (!SettingsFilePresent) {
            Ui().SetStatusText(0, "Select Device.");
            return;
        }
        LoadDeviceSelection();
        if (DeviceSelection.DeviceName == NoSelectDevice) {
            DeviceSelection.Selected = 0;
            Ui().SetStatusText(0, "Select Device.");
            return;
        }
        DeviceSelection.Selected = 1;
        DeriveWordDevice();
    }
    if (SendDeviceSetup(owner) != DeviceSetupResult::Accepted) {
        DeviceSelection.Selected = 0;
        return;
    }
    ShowSelectedDevice();
}

void FinishRestore(WindowRef owner) {
    if (SendDeviceSetup(owner) != DeviceSetupResult::Accepted) {
        DeviceSelection.Selected = 0;
        return;
    }
    ShowSelectedDevice();
}
} // namespace

DeviceSetupResult SendDeviceSetup(WindowRef owner) {
    DeviceSelectionState &d = DeviceSelection;
    const bool quorvel11 = ProgrammerModel == 11;
    const Reply reply =
        Exchange(owner, quorvel11 ? Quorvel11SetupCommand(d.DeviceCode)
                                  : DeviceSetupCommand(d.DeviceCode, d.MakerName, d.DeviceName));
    // A set-up that got no whole answer is not made (the programmer may hold another device); the
    // link has told the user why, and message 23 after it would be a second box for one silence.
    if (!reply.Complete()) {
        SetupLinkLost(owner, true);
        return DeviceSetupResult::LinkLost;
    }
    SetupAnswer answer = quorvel11 ? ParseQuorvel11SetupReply(reply.text.c_str())
                                   : ParseDeviceSetupReply(reply.text.c_str());
    if (quorvel11 && answer.accepted && answer.lastAddress) {
        // An end other than the catalogue's: the command may have reached the programmer damaged
        // (RT0 for RT0A) and set up another device, whose end every later command would take. It
        // is sent once more; an end the programmer gives twice, or the catalogue's, is its own.
        const std::optional<uint32_t> expected = CatalogueLastAddress();
        if (expected && *answer.lastAddress != *expected) {
            const std::optional<uint32_t> first = answer.lastAddress;
            const Reply again = Exchange(owner, Quorvel11SetupCommand(d.DeviceCode));
            if (!again.Complete()) {
                SetupLinkLost(owner, true);
                return DeviceSetupResult::LinkLost;
            }
            answer = ParseQuorvel11SetupReply(again.text.c_str());
            if (answer.accepted && (!answer.lastAddress || (*answer.lastAddress != *expected &&
                                                            *answer.lastAddress != *first)))
                answer.garbled = true;
        }
    }
    if (answer.garbled) {
        // Not the programmer's refusal: the line damaged its answer, so the programmer may hold
        // either device. The link is in doubt, as after silence.
        Ui().ShowMessageBox(owner, GarbledReplyMessage, AppCaption, MbOk | MbIconWarning);
        SetupLinkLost(owner, true);
        return DeviceSetupResult::LinkLost;
    }
    if (!answer.accepted) {
        RefuseSetup(owner);
        return DeviceSetupResult::Refused;
    }
    if (answer.lastAddress)
        TakeLastAddress(*answer.lastAddress);
    if (quorvel11)
        return DeviceSetupResult::Accepted;
    // Neither answer says anything the host needs, but each must come: a programmer that took
    // the device and then fell silent has not taken the byte order.
    for (const std::string &command : {std::string("BS0\r\n"), ByteOrderCommand(d.WordByteOrder)}) {
        if (!Exchange(owner, command).Complete()) {
            SetupLinkLost(owner, true);
            return DeviceSetupResult::LinkLost;
        }
    }
    return DeviceSetupResult::Accepted;
}

void LoadDeviceSelection() {
    DeviceSelectionState &d = DeviceSelection;
    if (!UsedStoredLinkSettings) {
        d.MakerName.clear();
        d.DeviceType.clear();
        d.DeviceName = NoSelectDevice;
        d.DeviceCode = 0;
        return;
    }
    ReadSettingsKeys(Settings(), DeviceSettingsKeys());
}

void RestoreDeviceSelection(WindowRef owner) {
    if (ProgrammerModel == 11) {
        RestoreQuorvel11(owner);
        return;
    }
    DeviceSelectionState &d = DeviceSelection;
    char line[112];
    // A US0 line that never comes whole is taken as no device remembered, so the stored device
    // (which the programmer confirms or refuses) is used rather than a half-read one.
    RememberedDevice remembered;
    remembered.none = 1;
    switch (QueryRemembered(owner, "US0\r\n", line, sizeof line)) {
    case Remembered::Whole:
        remembered = ParseRememberedDevice(line);
        break;
    case Remembered::Broken:
        break;
    case Remembered::Silent:
        SetupLinkLost(owner, false);
        return;
    }
    if (!remembered.none) {
        d.Selected = 1;
        if (remembered.code)
            d.DeviceCode = *remembered.code;
        if (remembered.makerName)
            d.MakerName = *remembered.makerName;
        if (remembered.deviceName)
            d.DeviceName = *remembered.deviceName;
        if (remembered.deviceType)
            d.DeviceType = *remembered.deviceType;
        // Without the programmer's word flag the code decides, as when the device was chosen.
        if (remembered.wordDevice)
            d.WordDevice = *remembered.wordDevice;
        else
            DeriveWordDevice();
        Remembered answer = QueryRemembered(owner, "US1\r\n", line, sizeof line);
        if (answer == Remembered::Whole) {
            if (std::optional<uint32_t> last = ParseRememberedLastAddress(line)) {
                d.DeviceLastAddress = *last;
                BringRangeInside(*last);
            }
        }
        if (answer != Remembered::Silent)
            answer = QueryRemembered(owner, "US2\r\n", line, sizeof line);
        if (answer == Remembered::Whole) {
            RememberedBufferSetting buffer = ParseRememberedBufferSetting(line);
            if (buffer.bufferStart)
                OperationRange.BufferStart = *buffer.bufferStart;
            if (buffer.wordByteOrder)
                d.WordByteOrder = *buffer.wordByteOrder;
        }
        if (answer == Remembered::Silent) {
            SetupLinkLost(owner, false);
            return;
        }
        FinishRestore(owner);
        return;
    }
    d.Selected = 0;
    d.MakerName.clear();
    d.DeviceName.clear();
    if (SettingsFilePresent) {
        LoadDeviceSelection();
        if (d.DeviceName != NoSelectDevice) {
            d.Selected = 1;
            DeriveWordDevice();
            FinishRestore(owner);
            return;
        }
    }
    d.Selected = 0;
    Ui().SetStatusText(0, "Select Device");
}
