// What a device command's launch needs from the program around it: the range dialog, and a way to
// open the progress window and start a worker. The Win32 program fills it with its dialog and its
// worker thread; the command-line tool and the tests fill it with stand-ins that run the worker
// inline.
#pragma once
#include <optional>
#include <string>

#include "operations/frame/operation_worker.h"
#include "platform/ui.h"

// The checks a launch may run around a command's worker (the safer write's, in
// operations/checks/safer_write.h).
struct WorkerChecks {
    bool checkBeforeWrite = false; // a write or program reads the chip first
    bool listDifferences = false;  // a verify difference reads the chip back and lists it
    bool readBack = false;         // a write, program or compare verified by reading the chip
                                   // back; a read believed only when a second reading agrees
};

// The launch's one view of its caller. A caller derives its own host and keeps in it whatever
// the run under way means (the command line's range, the terminal it reports to, what the range
// dialog refused), so that nothing of one launch waits in a global for the next call; the launch
// calls it only during RunDeviceCommand, on the caller's thread.
class LaunchHost {
public:
    // MODE_SET, modal over `mainWindow`, titled by OperationKind: 1 when the user confirmed a
    // range (now in OperationRange), 0 when cancelled.
    virtual int RangeDialog(WindowRef mainWindow) = 0;
    // Opens the progress window with `text` in its main text, repaints and disables `mainWindow`,
    // and starts `worker` with `mainWindow` as its one argument (the program on its worker thread,
    // returning at once). False when no worker could be started; the progress window is then
    // closed and `mainWindow` enabled again, as FinishOperation leaves them.
    virtual bool StartOperation(WindowRef mainWindow, const std::string &text,
                                OperationWorker worker) = 0;
    // The checks this caller asks for around the worker; none: the program's own settings (the
    // safer write's two switches, no read-back).
    virtual std::optional<WorkerChecks> Checks() const { return std::nullopt; }

protected:
    ~LaunchHost() = default;
};
