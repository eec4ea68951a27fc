// Process-wide state of the programmer link: which programmer is attached, how it is reached,
// and what it said about itself.
#pragma once
#include <string>

// 11, 22 or 33; 0 while a port chosen in the COMMPORT dialog is not yet probed.
extern int ProgrammerModel;
// The programmer's firmware version text (at most 19 characters) and its value in hundredths
// (1.58 is 158), as VersionHundredths reads the text. Whole hundredths keep the firmware gates
// (1.35, 1.37, 1.57, 1.58) exact.
extern std::string RomVersion;
extern int FirmwareHundredths;
// "Quorvel-11", "Quorvel-22", "Quorvel-33", or "Quorvel**" before a probe.
extern std::string ModelName;
// The port is open and the probe succeeded.
extern int LinkConfirmed;
// The probe succeeded at its first try with the stored model and speed.
extern int UsedStoredLinkSettings;
// The COM port name (at most 19 characters; empty until the settings file or the COMMPORT dialog
// names one) and the baud rate.
extern std::string CommName;
extern int CommSpeed;
// The Quorvel-11 communication mode of the option dialog: 0 Normal, 1 Hi Speed. Not stored.
extern int HighSpeedMode;
