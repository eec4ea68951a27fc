// One device command run on one port: the link, the device, the range and the operation, with
// the launch host filled from the command line instead of dialogs and a progress window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/device_options.h"
#include "cli/device_ui.h"
#include "cli/port_result.h"

// Runs `command` as `run` asks on `port`, with `ui` as the core's user interface; leaves the port
// open (CloseProgrammerPort) and the interface installed.
PortResult RunOnPort(const CommandEntry &command, const DeviceRunContext &run,
                     const std::string &port, DeviceUi &ui);

// Runs `steps` in order on one connection and device selection, stopping at the first that
// fails; each step's exit code goes into `exits`. `ready`, when given, runs once the device is
// selected and before the first step; a result it leaves failed ends the run there. The last
// step's command names the run (its device options and whether it takes FILE).
PortResult RunStepsOnPort(const std::vector<const CommandEntry *> &steps,
                          const DeviceRunContext &run, const std::string &port, DeviceUi &ui,
                          const std::function<void(PortResult &)> &ready, std::vector<int> &exits);
