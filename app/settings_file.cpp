// The settings file's location rule and its full write at exit.
#include "app/settings_file.h"

#include <cstdio>

#include "devices/device_selection.h"
#include "files/file_state.h"
#include "link/link_state.h"

int SettingsFilePresent = 0;
WindowRectangle SavedWindowRect;
std::string CurrentFilePath;
std::string CurrentFileTitle;
std::atomic<int> UnsavedChanges{0};

int WindowsVersionCode(bool known, int major, int minor) {
    if (!known)
        return -1;
    int v = major * 100 + minor;
    if (v < 500)
        return 0;
    switch (v) {
    case 500:
        return 1;
    case 501:
        return 2;
    case 502:
        return 3;
    case 600:
        return 4;
    case 601:
        return 5;
    case 602:
        return 6;
    default:
        return 7;
    }
}

std::string LegacySettingsPath(const std::string &windowsFolder) {
    // The Windows directory is read into a 256-byte buffer.
    std::string folder = windowsFolder.substr(0, 255);
    return folder + "\\" + SettingsFileName;
}

std::string ChooseSettingsPath(const SettingsPathFacts &facts,
                               std::vector<std::string> &foldersToCreate) {
    foldersToCreate.clear();
    std::string legacy = LegacySettingsPath(facts.windowsFolder);
    // Before Windows 6.0 the file may still sit in the Windows directory from older installations.
    if (facts.versionCode <= 3 && facts.legacyFileExists)
        return legacy;
    if (facts.appDataFolder.empty())
        return legacy;
    std::string path = facts.appDataFolder + "\\Brightfen";
    foldersToCreate.push_back(path);
    path += "\\QVFORWIN";
    foldersToCreate.push_back(path);
    return path + "\\" + SettingsFileName;
}

WindowRectangle ReadWindowData(SettingsStore &store) {
    WindowRectangle r;
    r.bottom = ParseSignedDecimal(store.ReadText("WindowData", "bottom", "0", 256));
    r.left = ParseSignedDecimal(store.ReadText("WindowData", "left", "0", 256));
    r.right = ParseSignedDecimal(store.ReadText("WindowData", "right", "0", 256));
    r.top = ParseSignedDecimal(store.ReadText("WindowData", "top", "0", 256));
    return r;
}

std::string LowerHex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

void WriteAllSettings(SettingsStore &store) {
    const DeviceSelectionState &d = DeviceSelection;
    store.WriteText("ConnectQuorvel", "UserQuorvel", std::to_string(ProgrammerModel));
    store.WriteText("ConnectQuorvel", "RomVersion", RomVersion);
    store.WriteText("CommPort", "CommName", CommName);
    store.WriteText("CommPort", "CommSpeed", std::to_string(CommSpeed));
    store.WriteText("UserSelectDevice", "Maker_name", d.MakerName);
    store.WriteText("UserSelectDevice", "Device_name", d.DeviceName);
    store.WriteText("UserSelectDevice", "Device_type", d.DeviceType);
    store.WriteText("UserSelectDevice", "Device_code", LowerHex(d.DeviceCode));
    store.WriteText("UserSelectDevice", "Dac_set_eadd", LowerHex(OperationRange.DeviceEnd));
    store.WriteText("UserSelectDevice", "Dac_abs_eadd", LowerHex(d.DeviceLastAddress));
    store.WriteText("UserSelectDevice", "Buf_set_sadd", LowerHex(OperationRange.BufferStart));
    store.WriteText("UserSelectDevice", "W_type", LowerHex(d.WordByteOrder));
    store.WriteText("UserWorkFolder", "folder_name", WorkFolder);
    store.WriteText("WindowData", "bottom", std::to_string(SavedWindowRect.bottom));
    store.WriteText("WindowData", "left", std::to_string(SavedWindowRect.left));
    store.WriteText("WindowData", "right", std::to_string(SavedWindowRect.right));
    store.WriteText("WindowData", "top", std::to_string(SavedWindowRect.top));
}
