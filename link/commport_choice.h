// What the COMMPORT dialog shows and gives: the button preselected for a port name, the port name
// of each button, and the other port beside them.
#pragma once
#include <string>

// The radio button selected on opening, from the fourth character of the current port name:
// '1' to '5' select COM1 to COM5, anything else (an empty name too) the sixth button.
int CommPortButtonFor(const std::string &portName);
// The port name a button stands for; the sixth button, labelled "COM6", gives "\\.\COM36".
// Empty for an identifier that is no port button.
std::string CommPortNameFor(int buttonId);

// The choice selected on opening when the dialog also offers any other port: the button whose
// name `portName` is (COM1 to COM5 in any case, "\\.\COM36" for the sixth), the sixth button
// for an empty name, and IDC_COMMPORT_OTHER for every other name. (CommPortButtonFor alone would
// preselect COM1 for "COM12", and OK would then move the user to another port.)
int CommPortOpeningChoice(const std::string &portName);
// The port name of what the user typed or picked as the other port: blanks around it dropped and
// a bare "com12" written "COM12"; empty when nothing is left.
std::string TypedPortName(const std::string &typed);
