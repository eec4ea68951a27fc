// The COMMPORT dialog's port buttons and the names they stand for.
#include "link/commport_choice.h"

#include "link/commport_ids.h"

#include <cctype>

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

int CommPortOpeningChoice(const std::string &portName) {
    // The specified preselection, kept wherever the button it picks stands for the name itself.
    const int button = CommPortButtonFor(portName);
    if (portName.empty() || CommPortNameFor(button) == TypedPortName(portName))
        return button;
    return IDC_COMMPORT_OTHER;
}

std::string TypedPortName(const std::string &typed) {
    std::size_t first = 0, last = typed.size();
    while (first < last && std::isspace(static_cast<unsigned char>(typed[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(typed[last - 1])))
        --last;
    std::string name = typed.substr(first, last - first);
    bool bareCom = name.size() > 3;
    for (std::size_t i = 0; bareCom && i < name.size(); ++i)
        bareCom = i < 3 ? std::toupper(static_cast<unsigned char>(name[i])) == "COM"[i]
                        : std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (bareCom)
        name[0] = 'C', name[1] = 'O', name[2] = 'M';
    return name;
}
