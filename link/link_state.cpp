// The link's process-wide state with its values before start-up has run.
#include "link/link_state.h"

int ProgrammerModel = 22;
std::string RomVersion = "0.00";
int FirmwareHundredths = 0;
std::string ModelName = "Quorvel**";
int LinkConfirmed = 0;
int UsedStoredLinkSettings = 0;
std::string CommName;
int CommSpeed = 9600;
int HighSpeedMode = 0;
