// Keeping the selected device in step with the programmer and the settings file.
#pragma once
#include "platform/ui.h"

// How a device set-up ended.
enum class DeviceSetupResult {
    Accepted,
    Refused,  // the programmer answered that it cannot take the device
    LinkLost, // a line went unanswered (or the port failed): the link is in doubt
};

// Sends the selected device (and on a Quorvel-22/33 the byte order) to the programmer and takes
// the device's last address from its answer. On a refusal: message 23, no device selected, the
// names emptied and "Please Select Device." in status bar part 0. A line the programmer leaves
// unanswered ends the set-up there with the link's one box instead of message 23, sends nothing
// more, and leaves the link to be made again (in doubt, LinkConfirmed 0).
DeviceSetupResult SendDeviceSetup(WindowRef owner);

// After a confirmed connection: takes the device the Quorvel-22/33 remembers, or the one stored in
// the settings file, and sends it to the programmer; the status bar shows the outcome. A
// programmer silent at any of its lines ends the restore as SendDeviceSetup ends on silence.
void RestoreDeviceSelection(WindowRef owner);

// Reads the stored device from section UserSelectDevice, or forgets it when the connection probe
// had to search for the programmer (the stored device may belong to another programmer).
void LoadDeviceSelection();
