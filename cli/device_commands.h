// qvprog's device commands: probe, devices, blank, erase, read, write, program and verify, run
// over the POSIX serial port through the program's own launch, range checks and workers.
#pragma once
#include <string>
#include <vector>

// Runs device command args[0] on args[1..]; the process's exit code (cli/exit_codes.h).
int RunDeviceCommandLine(const std::vector<std::string> &args);
// Lists or searches the device catalogues.
int RunDevicesCommand(const std::vector<std::string> &args);

struct DeviceCommandInfo {
    const char *name;
    const char *summary;
};
// The device commands in the order `qvprog --help` lists them.
const std::vector<DeviceCommandInfo> &DeviceCommandList();
