// What the COMMPORT dialog shows and gives: the button preselected for a port name, and the port
// name of each button.
#pragma once
#include <string>

// The radio button selected on opening, from the fourth character of the current port name:
// '1' to '5' select COM1 to COM5, anything else (an empty name too) the sixth button.
int CommPortButtonFor(const std::string &portName);
// The port name a button stands for; the sixth button, labelled "COM6", gives "\\.\COM36".
// Empty for an identifier that is no port button.
std::string CommPortNameFor(int buttonId);
