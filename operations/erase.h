// The electrical erase of a whole EEPROM or flash chip. Its checks run on the GUI thread; the wait
// for the programmer runs as a worker, so that the main window goes on painting while the chip
// erases.
#pragma once
#include <string>

#include "operations/launch_host.h"
#include "platform/ui.h"

inline constexpr const char *EraseName = "Erase";
inline constexpr const char *EraseProgressText = "Erase Now";
inline constexpr const char *EraseOkText = "Erase OK\n";
inline constexpr const char *EraseErrorText = "Erase Error\r\n";

// The progress of an operation known by its name. Start (`start` 1): disables `owner` and opens
// the progress window through `open`, with the name and " Now" when `showText` is set. End
// (`start` 0): closes the progress window, shows the name and " Completed" in an information box
// when `showText` is set, and enables `owner`; `open` is not used.
void NamedProgress(WindowRef owner, const std::string &name, int start, int showText,
                   ProgressOpener open);

// After the command's checks: ReconfirmLink, then the progress window with "Erase Now" over the
// disabled main window, then EraseWorker through the host. 0 when the link check failed (nothing
// opened, nothing sent), 1 when the worker was started.
int StartErase(WindowRef mainWindow, const LaunchHost &host);

// Sends "ER", waits for the programmer to finish, closes the progress window, enables the main
// window, then shows "Erase OK\n" or "Erase Error\r\n". LastOperation holds the outcome.
void EraseWorker(WindowRef mainWindow);
