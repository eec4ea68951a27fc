// How each device command starts: the checks in their order, and by programmer model and
// communication mode the progress text, the worker and whether the port needs its long write
// time-outs. Pure data, so that a test reads it without a window or a port.
#pragma once
#include <string>
#include <vector>

#include "operations/frame/operation_worker.h"

// The checks a command runs before anything starts, in its own order.
enum class LaunchStep {
    DeviceCheck,    // no device selected: beep, message 20
    EpromCheck,     // a UV-erasable EPROM cannot be erased: beep, message 21
    LinkCheck,      // no link: ConnectProgrammer, and message 903 when it fails
    QuietLinkCheck, // no link: ConnectProgrammer, stopping without a message when it fails
    DeviceSetup,    // SendDeviceSetup, so that the operation runs to the device's end
    RangeDialog,    // MODE_SET with the plan's OperationKind
};

struct LaunchPlan {
    bool known = false; // a device command at all
    std::vector<LaunchStep> steps;
    int operationKind = -1;         // set before the range dialog or the worker; -1: none
    const char *operationCommand{}; // "WT", "PG" or "CP" for the Quorvel-22/33 write worker
    std::string progressText;       // control 601 when the progress window opens
    OperationWorker worker{};       // null while the operation is not built yet
    const char *workerName{};       // the worker's name, for messages and tests
    bool longWriteTimeouts = false; // SetLongWriteTimeouts(1) before the worker starts
};

// The plan of command `commandId` for a programmer of `programmerModel` in `highSpeedMode`
// (the Quorvel-11's Normal 0 or Hi Speed 1; the other models ignore it).
LaunchPlan PlanLaunch(int commandId, int programmerModel, int highSpeedMode);
// The Read command's worker of the same programmer and mode, reading into the image it is given:
// what the checks read the chip with.
ChipReader ChipReaderFor(int programmerModel, int highSpeedMode);
