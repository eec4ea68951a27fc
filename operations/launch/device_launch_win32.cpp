// The device commands of the main window: the launch logic with the program's range dialog and
// its worker thread.
#include "operations/launch/launch_win32.h"

#include "devices/range_dialog_win32.h"
#include "operations/launch/device_launch.h"
#include "operations/frame/operation.h"
#include "operations/frame/worker_win32.h"

namespace {
bool StartOperation(WindowRef mainWindow, const std::string &text, OperationWorker worker) {
    return StartOperationWorker(static_cast<HWND>(mainWindow), text, worker);
}

int RunRangeDialogForOperation(WindowRef mainWindow) {
    return RunRangeDialog(mainWindow, OperationKind);
}

const LaunchHost ProgramHost{RunRangeDialogForOperation, StartOperation};
} // namespace

void LaunchDeviceCommand(HWND mainWindow, int commandId) {
    RunDeviceCommand(mainWindow, commandId, ProgramHost);
}
