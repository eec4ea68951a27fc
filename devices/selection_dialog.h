// What the device selection dialog (DIALOG_1) does, apart from its window: the positions it
// remembers, the per-model checks and notices, and taking the chosen entry into DeviceSelection.
#pragma once
#include <cstdint>
#include <string>

#include "devices/device_selection.h"
#include "platform/ui.h"

// MakerIndex, SizeIndex, DeviceIndex, SelectionChangeCount and SavedSelected are the dialog's
// memory in DeviceState (devices/device_selection.h).

// The outcome of a model's checks on a device code.
struct DeviceCheck {
    int refused = 0;
    std::string warning; // text of the warning box
    std::string status;  // text of status bar part 0
};
// The firmware version is in hundredths (FirmwareHundredths).
DeviceCheck CheckDeviceForModel(int model, uint8_t code, int firmwareHundredths);

// The information text about a needed adapter, empty when none is needed.
std::string AdapterNotice(int model, uint8_t code);

// Word width on the Quorvel-22/33 catalogue: 0x80 and above, except the 8-bit flash 0xD0-0xDF.
int IsWordDeviceCode(uint8_t code);

// The code sent to the programmer and the word flag of an accepted device: the Quorvel-22/33
// take 0xA4 as 0xA3 in word mode; the Quorvel-11 catalogue has only byte devices.
struct AcceptedCode {
    uint8_t code;
    int wordDevice;
};
AcceptedCode AcceptedCodeForModel(int model, uint8_t code);

// Dialog events. Each list's change moves its own position and counts once.
void SelectionDialogOpened();
void MakerChosen(int position);
void SizeChosen(int position);
void DeviceChosen(int position);
void SelectionCancelled();

// "Setting": takes the entry at the remembered positions from the model's catalogue, runs the
// model's checks and notices, and fills DeviceSelection and status bar part 0. Returns 1 when a
// device was accepted, 0 when nothing was taken or the device was refused.
int TakeChosenDevice(WindowRef owner, int model);
