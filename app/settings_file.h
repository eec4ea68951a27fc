// Where the settings file lives and what is written to it at exit.
#pragma once
#include <string>
#include <vector>

#include "platform/settings_store.h"

inline constexpr const char *SettingsFileName = "QVFORWIN.INI";
inline constexpr const char *SettingsCreatedMessage =
    "An initialization file (QVFORWIN.INI) is created. ";

// 0 below Windows 5.0, 1 to 6 for 5.0, 5.1, 5.2, 6.0, 6.1, 6.2, 7 for anything else; -1 when the
// version could not be obtained.
int WindowsVersionCode(bool known, int major, int minor);

struct SettingsPathFacts {
    int versionCode = -1;
    std::string windowsFolder; // the Windows directory
    bool legacyFileExists = false;
    std::string appDataFolder; // the user's application-data folder, empty when unknown
};

// The legacy settings path in the Windows directory.
std::string LegacySettingsPath(const std::string &windowsFolder);

// The settings path for these facts; `foldersToCreate` receives, in order, the folders that must
// exist beneath the application-data folder (empty when the legacy path is used).
std::string ChooseSettingsPath(const SettingsPathFacts &facts,
                               std::vector<std::string> &foldersToCreate);

// Writes every key of the file in its section and order, from the run-time holders: the link's,
// the devices', the data files' and the main window's keys, each from its owner's table, and the
// safer write's section when the user has used it.
void WriteAllSettings(SettingsStore &store);
