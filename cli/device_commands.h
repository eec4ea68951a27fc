// qvprog's device commands: probe, devices, blank, erase, read, write, program, checksum and
// verify, run over the POSIX serial port through the program's own launch, range checks and
// workers.
#pragma once
#include <string>
#include <vector>

struct CommandEntry;

// Runs device command `command` on args[1..]; the process's exit code (cli/exit_codes.h).
int RunDeviceCommandLine(const CommandEntry &command, const std::vector<std::string> &args);
// Lists or searches the device catalogues.
int RunDevicesCommand(const CommandEntry &command, const std::vector<std::string> &args);
// Lists the serial ports this machine has.
int RunPortsCommand(const CommandEntry &command, const std::vector<std::string> &args);
