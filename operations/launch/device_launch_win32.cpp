// The device commands of the main window: the launch logic with the program's range dialog and
// its worker thread.
#include "operations/launch/launch_win32.h"

#include "devices/range_dialog_win32.h"
#include "operations/checks/safer_write.h"
#include "operations/launch/device_launch.h"
#include "operations/frame/operation.h"
#include "operations/frame/worker_win32.h"

namespace {
// The program's host: its own range dialog and worker thread; the program runs one launch at a
// time and keeps nothing of it here.
class ProgramHost final : public LaunchHost {
public:
    explicit ProgramHost(bool readBack) : readBack_(readBack) {}
    int RangeDialog(WindowRef mainWindow) override {
        return RunRangeDialog(mainWindow, OperationKind);
    }
    bool StartOperation(WindowRef mainWindow, const std::string &text,
                        OperationWorker worker) override {
        return StartOperationWorker(static_cast<HWND>(mainWindow), text, std::move(worker));
    }
    std::optional<WorkerChecks> Checks() const override {
        if (!readBack_)
            return std::nullopt;
        WorkerChecks checks = SaferWriteSettings();
        checks.readBack = true;
        return checks;
    }

private:
    bool readBack_;
};
} // namespace

void LaunchDeviceCommand(HWND mainWindow, int commandId, bool readBack) {
    ProgramHost host(readBack);
    RunDeviceCommand(mainWindow, commandId, host);
}
