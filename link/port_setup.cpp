// The programmer port: holding it, and setting it up for the model in force.
#include "link/port_setup.h"

#include "link/link_state.h"

namespace {
std::unique_ptr<SerialPort> ProgrammerPort;
} // namespace

PortLine LineForModel(int model, int baud) {
    PortLine line;
    line.baud = baud;
    if (model == 11) {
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
    line.xonXoffOutput = false;
    return line;
}

SerialPort *LinkPort() {
    return ProgrammerPort.get();
}

void AttachLinkPort(std::unique_ptr<SerialPort> port) {
    ProgrammerPort = std::move(port);
}

void CloseProgrammerPort() {
    ProgrammerPort.reset();
}

void ConfigureLinkPort(SerialPort &port) {
    port.SetLine(LineForModel(ProgrammerModel, CommSpeed));
}

void SetNormalTimeouts() {
    if (ProgrammerPort)
        ProgrammerPort->SetTimeouts(NormalTimeouts);
}

void SetLongWriteTimeouts(int mode) {
    if (ProgrammerModel != 11 || !ProgrammerPort)
        return;
    ProgrammerPort->SetTimeouts(mode ? LongWriteTimeouts : NormalTimeouts);
}

void SetBinaryReceive() {
    if (ProgrammerPort)
        ProgrammerPort->SetLine(BinaryReceiveLine(CommSpeed));
}
