// The launch of the device commands over the link, the user-interface seam and the launch host.
#include "operations/launch/device_launch.h"

#include <cstring>

#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/programmer_link.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/message_table.h"
#include "link/port_setup.h"
#include "operations/checks/erase.h"
#include "operations/frame/operation.h"
#include "operations/checks/safer_write.h"
#include "operations/launch/launch_plan.h"

namespace {
void Refuse(WindowRef mainWindow, int messageCode, bool beep, OperationOutcome outcome) {
    if (beep)
        Ui().Beep();
    ShowMessage(mainWindow, messageCode);
    EndOperationResult(outcome, MessageText(messageCode));
}

// A link that is not confirmed is connected again; LinkConfirmed keeps the outcome, so the next
// command tries again after a failure.
bool EnsureLink(WindowRef mainWindow, bool withMessage, bool linkInDoubt) {
    if (LinkConfirmed && !linkInDoubt)
        return true;
    if (linkInDoubt) {
        // The last command lost the programmer: the port failed, or it fell silent, as when an
        // adapter is pulled out (a port that has gone does not always say so). Its handle may be
        // dead even when the programmer is back, so the port is opened afresh and probed.
        CloseProgrammerPort();
        LinkConfirmed = 0;
    }
    // The port, model and speed this run found the programmer on, not the settings file's: a
    // port chosen in Option is kept after a fault. One failure, one box: the probe's failure
    // shows message 903 itself, and a connection that has told the user why it failed is not
    // followed by 903 as well.
    const std::string stopped = MessageText(903);
    if (RenewLink(mainWindow, PortChoice::AsLastLink,
                  withMessage ? stopped.c_str() : ProbeFailedMessage))
        return true;
    if (withMessage && !ConnectionTold())
        Refuse(mainWindow, 903, false, OperationOutcome::LinkFault);
    else
        EndOperationResult(OperationOutcome::LinkFault, withMessage ? stopped : std::string());
    return false;
}

bool RunStep(WindowRef mainWindow, LaunchStep step, const LaunchPlan &plan, LaunchHost &host,
             bool linkInDoubt) {
    switch (step) {
    case LaunchStep::DeviceCheck:
        if (DeviceSelection.Selected)
            return true;
        Refuse(mainWindow, 20, true, OperationOutcome::Refused);
        return false;
    case LaunchStep::EpromCheck:
        if (DeviceSelection.DeviceType != "EP")
            return true;
        Refuse(mainWindow, 21, true, OperationOutcome::Refused);
        return false;
    case LaunchStep::LinkCheck:
        return EnsureLink(mainWindow, true, linkInDoubt);
    case LaunchStep::QuietLinkCheck:
        return EnsureLink(mainWindow, false, linkInDoubt);
    case LaunchStep::DeviceSetup:
        // Resets DeviceEnd to the device's last address: the check covers the whole device.
        if (SendDeviceSetup(mainWindow) == DeviceSetupResult::Accepted)
            return true;
        DeviceSelection.Selected = 0;
        // A programmer that fell silent during the set-up is a lost link, not a refusal: the
        // next command connects again.
        EndOperationResult(LinkInDoubt() ? OperationOutcome::LinkFault : OperationOutcome::Refused);
        return false;
    case LaunchStep::RangeDialog:
        OperationKind = plan.operationKind;
        if (!host.RangeDialog(mainWindow))
            return false;
        Ui().RequestRepaint(mainWindow);
        return true;
    }
    return false;
}
} // namespace

int RunDeviceCommand(WindowRef mainWindow, int commandId, LaunchHost &host) {
    LaunchPlan plan = PlanLaunch(commandId, ProgrammerModel, HighSpeedMode);
    if (!plan.known)
        return 0;
    const bool linkInDoubt = LinkInDoubt();
    BeginOperationResult();
    for (LaunchStep step : plan.steps)
        if (!RunStep(mainWindow, step, plan, host, linkInDoubt))
            return 0;
    // A new connection may have found another model: texts and worker follow the one found.
    plan = PlanLaunch(commandId, ProgrammerModel, HighSpeedMode);

    if (commandId == CommandErase)
        return StartErase(mainWindow, host);

    if (!plan.worker) {
        Ui().ShowMessageBox(mainWindow, OperationNotAvailableMessage, AppCaption,
                            MbOk | MbIconInformation);
        EndOperationResult(OperationOutcome::Refused, OperationNotAvailableMessage);
        return 0;
    }
    if (commandId == CommandBlankCheck) {
        Ui().EnableWindow(mainWindow, false);
        OperationKind = plan.operationKind;
    }
    if (plan.operationCommand)
        std::memcpy(OperationCommand, plan.operationCommand, sizeof OperationCommand);
    if (plan.longWriteTimeouts)
        SetLongWriteTimeouts(1);
    // The safer write's checks, when the user or the caller turned them on, run around the usual
    // worker.
    const WorkerChecks checks = host.Checks().value_or(SaferWriteSettings());
    const OperationWorker worker =
        SaferWorker(commandId, checks, plan.worker, ChipReaderFor(ProgrammerModel, HighSpeedMode),
                    plan.progressText);
    return host.StartOperation(mainWindow, plan.progressText, worker) ? 1 : 0;
}
