// The pseudo-terminal the simulated programmer sits behind, and what the host set on it.
#pragma once
#include <string>

struct PtyTerminal {
    int master = -1;
    int slave = -1; // kept open so the terminal survives the host closing and reopening it
    std::string path;
};

// The host's line settings as the terminal holds them.
struct HostLineSettings {
    int speed = 0; // bits per second, 0 when the terminal's speed is none of the usual ones
    int dataBits = 8;
    bool parity = false;
    bool twoStopBits = false;
    bool rtsCts = false;  // hardware (CTS) output flow control
    bool xonXoff = false; // XON/XOFF output flow control
};

// Opens a new pseudo-terminal in raw mode at the given speed; 0 with `error` set on failure.
int OpenPtyTerminal(PtyTerminal &pty, int speed, std::string &error);
void ClosePtyTerminal(PtyTerminal &pty);
// Reads the settings the host made; 0 when they cannot be read.
int ReadHostLineSettings(const PtyTerminal &pty, HostLineSettings &settings);
// "speed=9600 data=8 parity=none stop=1 flow=rtscts"
std::string DescribeLineSettings(const HostLineSettings &settings);
bool SameLineSettings(const HostLineSettings &a, const HostLineSettings &b);
