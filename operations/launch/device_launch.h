// Launching a device command: its checks in their order, the range dialog, the progress window and
// the worker, as the main window's commands 41 to 45 and 50 run them.
#pragma once
#include "operations/frame/launch_host.h"
#include "platform/ui.h"

// Runs device command `commandId` (41 Blank Check, 42 Write, 43 Read, 44 Program, 45 Compare,
// 50 Erase) up to the start of its worker. 1 when the worker was started (it then owns the
// progress window and gives `mainWindow` back enabled as it ends), 0 when a check, the range
// dialog or a missing worker stopped the command; `mainWindow` is enabled then. LastOperation
// records why a command stopped before its worker.
int RunDeviceCommand(WindowRef mainWindow, int commandId, LaunchHost &host);
