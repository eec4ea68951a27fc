// The data-file side's key of the settings file: the folder the file dialogs start in.
#pragma once
#include <span>

#include "platform/settings_store.h"

// UserWorkFolder folder_name. Read whenever a connection takes its port from the settings file.
std::span<const SettingsKey> FileSettingsKeys();
