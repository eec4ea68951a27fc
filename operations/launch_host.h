// What a device command's launch needs from the program around it: the range dialog, the progress
// window and a thread. The Win32 program fills it with its dialogs and worker thread; the
// command-line tool and the tests fill it with their own stand-ins and run workers inline.
#pragma once
#include <string>

#include "operations/launch_plan.h"
#include "platform/ui.h"

// Opens the progress window owned by `owner` with `text` in its main text control.
using ProgressOpener = void (*)(WindowRef owner, const std::string &text);

struct LaunchHost {
    // MODE_SET, modal over `mainWindow`, titled by OperationKind: 1 when the user confirmed a
    // range (now in OperationRange), 0 when cancelled.
    int (*rangeDialog)(WindowRef mainWindow);
    ProgressOpener openProgress;
    // Runs `worker` with `mainWindow` as its one argument and returns; the program starts a thread
    // for it and returns at once.
    void (*startWorker)(OperationWorker worker, WindowRef mainWindow);
};
