// Process-wide state of the programmer link: which programmer is attached, how it is reached,
// and what it said about itself.
#pragma once
#include <string>

// Every field as before start-up has run; `Link = {}` puts the link's state back so.
struct LinkState {
    // 11, 22 or 33; 0 while a port chosen in the COMMPORT dialog is not yet probed.
    int ProgrammerModel = 22;
    // The programmer's firmware version text (at most 19 characters) and its value in hundredths
    // (1.58 is 158), as VersionHundredths reads the text. Whole hundredths keep the firmware
    // gates (1.35, 1.37, 1.57, 1.58) exact.
    std::string RomVersion = "0.00";
    int FirmwareHundredths = 0;
    // "Quorvel-11", "Quorvel-22", "Quorvel-33", or "Quorvel**" before a probe.
    std::string ModelName = "Quorvel**";
    // The port is open and the probe succeeded.
    int LinkConfirmed = 0;
    // The probe succeeded at its first try with the stored model and speed.
    int UsedStoredLinkSettings = 0;
    // The COM port name (at most 19 characters; empty until the settings file or the COMMPORT
    // dialog names one) and the baud rate.
    std::string CommName;
    int CommSpeed = 9600;
    // The Quorvel-11 communication mode of the option dialog: 0 Normal, 1 Hi Speed. Not stored.
    int HighSpeedMode = 0;
};
extern LinkState Link;

// The fields by the names the rest of the program knows them by.
inline int &ProgrammerModel = Link.ProgrammerModel;
inline std::string &RomVersion = Link.RomVersion;
inline int &FirmwareHundredths = Link.FirmwareHundredths;
inline std::string &ModelName = Link.ModelName;
inline int &LinkConfirmed = Link.LinkConfirmed;
inline int &UsedStoredLinkSettings = Link.UsedStoredLinkSettings;
inline std::string &CommName = Link.CommName;
inline int &CommSpeed = Link.CommSpeed;
inline int &HighSpeedMode = Link.HighSpeedMode;
