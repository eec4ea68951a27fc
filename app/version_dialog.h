// The texts of the version dialog's four value fields.
#pragma once
#include <string>

// This program's version as the version dialog shows it.
inline constexpr const char *ProgramVersion = QV_VERSION; // the project's version

struct VersionDialogTexts {
    std::string program;  // "Ver. 1.19"
    std::string model;    // ModelName
    std::string firmware; // "Ver. " and RomVersion
    std::string port;     // "COM1 / 9600 Bps"
};
VersionDialogTexts VersionDialogValues();
