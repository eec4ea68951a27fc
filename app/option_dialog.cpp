// The option dialog's logic: control states, the connection retry and the OK steps.
#include "app/option_dialog.h"

#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "devices/programmer_link.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "link/model_traits.h"

OptionDialogControls OptionDialogOpening() {
    OptionDialogControls c;
    c.byteOrderEnabled = DeviceSelection.WordDevice != 0;
    c.evenHigh = c.byteOrderEnabled && DeviceSelection.WordByteOrder == 1;
    c.connectEnabled = !LinkConfirmed;
    c.modeEnabled = TraitsOf(ProgrammerModel).speedModes;
    c.hiSpeed = c.modeEnabled && HighSpeedMode == 1;
    return c;
}

int ConfirmConnectionFromOptions(WindowRef dialog) {
    // The user pressed this button to choose the port, so it is asked for whatever the settings
    // file says.
    return RenewLink(dialog, PortChoice::AskUser);
}

void ApplyOptionDialog(WindowRef dialog, const OptionDialogChoice &choice) {
    if (choice.evenLow)
        DeviceSelection.WordByteOrder = 0;
    else if (choice.evenHigh)
        DeviceSelection.WordByteOrder = 1;
    if (!LinkConfirmed)
        RenewLink(dialog, PortChoice::AsLastLink);
    // Only a chosen device goes to the programmer again: with none selected the names are empty
    // or hold a device that was refused, and neither may become the programmer's device.
    if (LinkConfirmed && DeviceSelection.Selected &&
        SendDeviceSetup(dialog) != DeviceSetupResult::Accepted)
        DeviceSelection.Selected = 0;
    if (choice.hiSpeed)
        HighSpeedMode = 1;
    else if (choice.normal)
        HighSpeedMode = 0;
}
