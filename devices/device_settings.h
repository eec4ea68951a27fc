// The devices' keys of the settings file: the selected device and the operation range that go
// with it, section UserSelectDevice.
#pragma once
#include <span>

#include "platform/settings_store.h"

// Maker_name, Device_name, Device_type, Device_code, Dac_set_eadd, Dac_abs_eadd, Buf_set_sadd and
// W_type, in file order, into DeviceSelection and OperationRange. The numbers are stored in
// lower-case hexadecimal.
std::span<const SettingsKey> DeviceSettingsKeys();
