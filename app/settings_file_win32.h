// Locating the settings file on this Windows and binding the profile store to it.
#pragma once
#include "platform/ini_file_store.h"

// The store every settings read and write of the program goes through.
extern IniFileStore ProgramSettings;

// Fixes the settings path, tests the file and reads the saved window rectangle; returns
// SettingsFilePresent. Runs before the main window exists, so its message has no owner.
int LocateAndReadWindowData();
