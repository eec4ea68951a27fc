// Why a terminal device could not be opened, told so that the user knows what to do.
#pragma once
#include <string>

enum class PortOpenFailure {
    None,        // opened
    Open,        // open() failed with the error given
    NotTerminal, // opened, but it is no terminal device
    Busy,        // another program holds it (its lock, or the device's exclusive mode)
};

// Notes how the open of `name` ended, for LastPortOpenProblem.
void NotePortOpenFailure(const std::string &name, PortOpenFailure failure, int error);
// The words for one failure; `holder` names a process that has the device open ("" if none).
std::string PortProblemText(const std::string &name, PortOpenFailure failure, int error,
                            const std::string &groupName, const std::string &holder);
