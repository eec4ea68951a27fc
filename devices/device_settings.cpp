// The devices' keys of the settings file, read and written side by side.
#include "devices/device_settings.h"

#include "devices/device_selection.h"
#include "link/hex_text.h"

namespace {
// Ties each stored key to a reader that fills DeviceSelection or OperationRange and a writer that
// returns the current value as text. The settings code gets the table through DeviceSettingsKeys,
// and the readers act directly on the two global states. Numbers go out through LowerHex and come
// back through ReadByte or ReadAddress, so both directions must keep to hexadecimal.
uint8_t ReadByte(SettingsStore &s, const SettingsKey &k) {
    std::string text = s.ReadText(k.section, k.key, "0", 256);
    return HexToByte(text.c_str(), static_cast<unsigned>(text.size()));
}

// The "0" default makes an absent key read as address 0.
uint32_t ReadAddress(SettingsStore &s, const SettingsKey &k) {
    std::string text = s.ReadText(k.section, k.key, "0", 256);
    return HexToIntTrim(text.c_str(), static_cast<unsigned>(text.size()));
}

// Putting the blank back can make the name one character too long, so it is cut to 31 again, the
// limit DeviceSelection states for it.
void ReadMakerName(SettingsStore &s, const SettingsKey &k) {
    DeviceSelection.MakerName = s.ReadText(k.section, k.key, "", 32);
    // The profile read drops the blanks around a value, and with them the leading space that
    // every maker name carries; put it back so the name is the catalogue's again.
    if (!DeviceSelection.MakerName.empty() && DeviceSelection.MakerName[0] != ' ')
        DeviceSelection.MakerName = (" " + DeviceSelection.MakerName).substr(0, 31);
}

// A key that is there but has no value can read as empty instead of giving the default.
// ForgetSelection leaves the name empty, and the restore tests only for NoSelectDevice, so an
// empty name would count as a chosen device.
void ReadDeviceName(SettingsStore &s, const SettingsKey &k) {
    DeviceSelection.DeviceName = s.ReadText(k.section, k.key, NoSelectDevice, 32);
    if (DeviceSelection.DeviceName.empty())
        DeviceSelection.DeviceName = NoSelectDevice;
}

// WordDevice has no key, so whoever loads these must derive it from the device code afterwards, as
// DeriveWordDevice does. DeviceStart, BufferEnd and RangeMode have none either and keep their
// values through a load.
const SettingsKey Keys[] = {
    {"UserSelectDevice", "Maker_name", ReadMakerName, [] { return DeviceSelection.MakerName; }},
    {"UserSelectDevice", "Device_name", ReadDeviceName, [] { return DeviceSelection.DeviceName; }},
    {"UserSelectDevice", "Device_type",
     [](SettingsStore &s, const SettingsKey &k) {
         DeviceSelection.DeviceType = s.ReadText(k.section, k.key, "", 3);
     },
     [] { return DeviceSelection.DeviceType; }},
    {"UserSelectDevice", "Device_code",
     [](SettingsStore &s, const SettingsKey &k) { DeviceSelection.DeviceCode = ReadByte(s, k); },
     [] { return LowerHex(DeviceSelection.DeviceCode); }},
    {"UserSelectDevice", "Dac_set_eadd",
     [](SettingsStore &s, const SettingsKey &k) { OperationRange.DeviceEnd = ReadAddress(s, k); },
     [] { return LowerHex(OperationRange.DeviceEnd); }},
    {"UserSelectDevice", "Dac_abs_eadd",
     [](SettingsStore &s, const SettingsKey &k) {
         DeviceSelection.DeviceLastAddress = ReadAddress(s, k);
     },
     [] { return LowerHex(DeviceSelection.DeviceLastAddress); }},
    {"UserSelectDevice", "Buf_set_sadd",
     [](SettingsStore &s, const SettingsKey &k) { OperationRange.BufferStart = ReadAddress(s, k); },
     [] { return LowerHex(OperationRange.BufferStart); }},
    {"UserSelectDevice", "W_type",
     [](SettingsStore &s, const SettingsKey &k) { DeviceSelection.WordByteOrder = ReadByte(s, k); },
     [] { return LowerHex(DeviceSelection.WordByteOrder); }},
};
} // namespace

// The span points into the constant table, which lasts as long as the process, so callers may hold
// on to it.
std::span<const SettingsKey> DeviceSettingsKeys() {
    return Keys;
}
