// The link's keys of the settings file: the programmer model and firmware version it answered
// with last, and the port and speed it was reached on.
#pragma once
#include <span>

#include "platform/settings_store.h"

// ConnectQuorvel UserQuorvel and RomVersion, CommPort CommName and CommSpeed, in file order. They
// are read whenever a connection takes its port from the settings file; a Quorvel-11 talks at 9600
// baud only, so its stored speed is not read.
std::span<const SettingsKey> LinkSettingsKeys();
