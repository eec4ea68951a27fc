// The COMMPORT dialog's port buttons and the names they stand for.
#include "link/commport_choice.h"

#include "link/commport_ids.h"

// Maps a port name to a dialog button and back, though not as exact inverses: only the fourth
// character is examined, so "COM12" selects the COM1 button.
int CommPortButtonFor(const std::string &portName) {
    char fourth = portName.size() >= 4 ? portName[3] : '\0';
    // Relies on consecutive button identifiers: '3' gives 100 + 2, the COM3 button.
    if (fourth >= '1' && fourth <= '5')
        return IDC_COMMPORT_COM1 + (fourth - '1');
    return IDC_COMMPORT_COM6;
}

std::string CommPortNameFor(int buttonId) {
    switch (buttonId) {
    case IDC_COMMPORT_COM1:
        return "COM1";
    case IDC_COMMPORT_COM2:
        return "COM2";
    case IDC_COMMPORT_COM3:
        return "COM3";
    case IDC_COMMPORT_COM4:
        return "COM4";
    case IDC_COMMPORT_COM5:
        return "COM5";
    case IDC_COMMPORT_COM6:
        return "\\\\.\\COM36";
    default:
        return {};
    }
}
