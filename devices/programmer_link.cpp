// The one way the program connects to the programmer, with what every new link implies.
#include "devices/programmer_link.h"

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/link_state.h"

int RenewLink(WindowRef owner, PortChoice choice) {
    // Set before the attempt: even a failed one means the programmer was out of reach, and
    // whatever it held then cannot be trusted later.
    ImageChanged = 1;
    LinkConfirmed = ConnectProgrammer(owner, choice);
    if (LinkConfirmed && DeviceSelection.Selected)
        Ui().SetStatusText(0, DeviceSelection.MakerName + "   " + DeviceSelection.DeviceName);
    return LinkConfirmed;
}
