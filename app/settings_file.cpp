// The settings file's location rule and its full write at exit.
#include "app/settings_file.h"

#include "app/recent_files.h"
#include "app/window_settings.h"
#include "devices/device_settings.h"
#include "files/file_settings.h"
#include "link/link_settings.h"
#include "operations/checks/safer_write.h"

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

void WriteAllSettings(SettingsStore &store) {
    for (std::span<const SettingsKey> keys :
         {LinkSettingsKeys(), DeviceSettingsKeys(), FileSettingsKeys(), WindowSettingsKeys()})
        WriteSettingsKeys(store, keys);
    // The safer write's section only when the user has used it.
    WriteSaferWriteSettings(store);
    // The recent files likewise, once a file has been opened or saved.
    WriteRecentFileSettings(store);
    // And the help window's size, once the help has been opened.
    WriteHelpWindowSettings(store);
}
