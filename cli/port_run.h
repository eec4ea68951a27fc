// One device command run on one port: the link, the device, the range and the operation, with
// the launch host filled from the command line instead of dialogs and a progress window.
#pragma once
#include <string>

#include "cli/command_table.h"
#include "cli/device_options.h"
#include "cli/device_ui.h"
#include "cli/port_result.h"

// Runs `command` as `run` asks on `port`, with `ui` as the core's user interface; leaves the port
// open (CloseProgrammerPort) and the interface installed.
PortResult RunOnPort(const CommandEntry &command, const DeviceRunContext &run,
                     const std::string &port, DeviceUi &ui);
