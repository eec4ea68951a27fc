// The electrical erase of a whole EEPROM or flash chip. Its checks run on the GUI thread; the wait
// for the programmer runs as a worker, so that the main window goes on painting while the chip
// erases.
#pragma once
#include <string>

#include "operations/frame/launch_host.h"
#include "platform/ui.h"

inline constexpr const char *EraseName = "Erase";
inline constexpr const char *EraseOkText = "Erase OK\n";
inline constexpr const char *EraseErrorText = "Erase Error\r\n";

// The progress of an operation known by its name. It starts as the launch host's StartOperation
// with NamedProgressText (the owner disabled, the progress window open); its end closes the
// progress window, shows the name and " Completed" in an information box when `showText` is set,
// and enables `owner`.
std::string NamedProgressText(const std::string &name);
void EndNamedProgress(WindowRef owner, const std::string &name, int showText);

// After the command's checks: ReconfirmLink, then EraseWorker through the host, with "Erase Now" in
// the progress window over the disabled main window. 0 when the link check failed (nothing opened,
// nothing sent) or no worker could start, 1 when the worker was started.
int StartErase(WindowRef mainWindow, LaunchHost &host);

// Sends "ER", waits for the programmer to finish, closes the progress window, enables the main
// window, then shows "Erase OK\n" or "Erase Error\r\n". LastOperation holds the outcome.
void EraseWorker(WindowRef mainWindow);
