// What the option dialog does, apart from its window: which controls it offers, the connection
// retry, and taking the choices on OK.
#pragma once
#include "platform/ui.h"

// The state of the dialog's controls when it opens.
struct OptionDialogControls {
    bool byteOrderEnabled = false; // EVENLOW, EVENHIGH and their label
    bool evenHigh = false;         // which byte-order button is selected, when enabled
    bool connectEnabled = false;   // "Connection confirmation. "
    bool modeEnabled = false;      // Normal and Hi Speed and their label
    bool hiSpeed = false;          // which mode button is selected, when enabled
};
// From WordDevice, WordByteOrder, LinkConfirmed, ProgrammerModel and HighSpeedMode.
OptionDialogControls OptionDialogOpening();

// Which radio buttons are checked when OK is pressed (none of a pair when it is disabled).
struct OptionDialogChoice {
    bool evenLow = false;
    bool evenHigh = false;
    bool normal = false;
    bool hiSpeed = false;
};

// "Connection confirmation. ": connects afresh, asking for the port whatever the settings file
// says. Returns LinkConfirmed; once it is set the caller disables the button and runs
// RestoreDeviceSelection with the dialog as owner.
int ConfirmConnectionFromOptions(WindowRef dialog);

// OK: takes the byte order, connects if there is no link, sends the device set-up again (which
// carries the byte order to the programmer) and takes the Quorvel-11 mode.
void ApplyOptionDialog(WindowRef dialog, const OptionDialogChoice &choice);
