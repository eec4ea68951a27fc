// A device command by its id, and the worker that carries one out: what the launch hands down and
// the checks wrap, below both.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/ui.h"
#include "resources/resource_ids.h"

// The device commands of the main window, by the menu's and toolbar's own ids.
enum : int {
    CommandBlankCheck = IDM_BLANK_CHECK,
    CommandWrite = IDM_WRITE,
    CommandRead = IDM_READ,
    CommandProgram = IDM_PROGRAM,
    CommandCompare = IDM_COMPARE,
    CommandErase = IDM_ERASE,
};

// A device operation's worker: runs on its own thread (or inline in the command-line tool and
// the tests), talks to the programmer through the link, reports through the user-interface seam,
// and gives `mainWindow` back enabled on every way out. A worker that wraps others (the safer
// write's checks) carries what it wraps inside itself, so one worker's context never waits in a
// global for the next; the plain workers are functions of the main window alone. Empty: no
// worker.
using OperationWorker = std::function<void(WindowRef mainWindow)>;
// A plain worker, as the worker families declare them.
using WorkerFunction = void (*)(WindowRef mainWindow);
// A read worker that stores what it reads into `destination` (ImageSize bytes) rather than
// into the image: a check reads the chip so without touching the user's data. Its destination
// is its argument, never a global it finds.
using ChipReader = std::function<void(WindowRef mainWindow, uint8_t *destination)>;

// Shown after the range dialog when the command's worker is not built yet.
inline constexpr const char *OperationNotAvailableMessage = "This operation is not available yet.";
