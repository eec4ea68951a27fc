// The programmer port: holding it, and setting it up for the model in force.
#include "link/port_setup.h"

#include "link/link_state.h"
#include "link/link_wire.h"
#include "link/model_traits.h"

namespace {
// Holds the one programmer port with the marks that tell whether it is still usable, and sets its
// line and time-outs by the traits of the model. The state itself lives in Wire; the names below
// are references into it, so a change made through them is a change to Wire. Attaching or closing
// a port clears the failure, told and doubt marks together, while the Mark functions only raise
// them.
std::unique_ptr<SerialPort> &ProgrammerPort = Wire.programmerPort;
PortTimeouts &TimeoutsInForce = Wire.timeoutsInForce;
bool &PortFailed = Wire.portFailed;
bool &PortFailureTold = Wire.portFailureTold;
bool &InDoubt = Wire.inDoubt;

void ApplyTimeouts(const PortTimeouts &timeouts) {
    // Recorded even when no port is open, so the record can change without a device behind it.
    TimeoutsInForce = timeouts;
    if (ProgrammerPort)
        ProgrammerPort->SetTimeouts(timeouts);
}
} // namespace

PortLine LineForModel(int model, int baud) {
    PortLine line;
    line.baud = baud;
    if (TraitsOf(model).xoffPaced) {
        line.hardwareHandshake = false;
        line.xonXoffOutput = true;
        line.setXonXoffChars = true;
    } else {
        line.hardwareHandshake = true;
        line.xonXoffOutput = false;
        line.setXonXoffChars = false;
    }
    return line;
}

PortLine BinaryReceiveLine(int baud) {
    PortLine line = LineForModel(11, baud);
    // Only this flag differs from the model 11 set-up; the handshake and the XON/XOFF characters
    // stay as LineForModel chose them.
    line.xonXoffOutput = false;
    return line;
}

SerialPort *LinkPort() {
    return ProgrammerPort.get();
}

void AttachLinkPort(std::unique_ptr<SerialPort> port) {
    ProgrammerPort = std::move(port);
    TimeoutsInForce = NormalTimeouts;
    PortFailed = false;
    PortFailureTold = false;
    InDoubt = false;
}

void CloseProgrammerPort() {
    ProgrammerPort.reset();
    PortFailed = false;
    PortFailureTold = false;
    InDoubt = false;
}

void MarkLinkPortFailed() {
    PortFailed = true;
}

bool LinkPortFailed() {
    return PortFailed;
}

void MarkLinkInDoubt() {
    InDoubt = true;
}

bool LinkInDoubt() {
    // A failed port counts as in doubt, so this one question covers both marks.
    return InDoubt || PortFailed;
}

void MarkLinkPortFailureTold() {
    PortFailureTold = true;
}

bool LinkPortFailureTold() {
    return PortFailureTold;
}

void ConfigureLinkPort(SerialPort &port) {
    port.SetLine(LineForModel(ProgrammerModel, CommSpeed));
}

void SetNormalTimeouts() {
    ApplyTimeouts(NormalTimeouts);
}

void SetLongWriteTimeouts(int mode) {
    // Leaves before ApplyTimeouts, so for other models, or with no port, the recorded time-outs
    // stay as they were too.
    if (!TraitsOf(ProgrammerModel).xoffPaced || !ProgrammerPort)
        return;
    ApplyTimeouts(mode ? LongWriteTimeouts : NormalTimeouts);
}

PortTimeouts CurrentPortTimeouts() {
    return TimeoutsInForce;
}

void SetBinaryReceive() {
    if (ProgrammerPort)
        ProgrammerPort->SetLine(BinaryReceiveLine(CommSpeed));
}
