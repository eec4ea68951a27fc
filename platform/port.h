// The serial port as the link sees it: one open COM device, set up for a programmer model, moving
// bytes with the programmer's time-outs. The Win32 program and the POSIX builds each fill this
// seam in their own serial_port.cpp; unit tests put a scripted double in its place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Speed, framing and flow control. The framing is always 8 data bits, no parity, one stop bit;
// every other setting of the device keeps the value the driver reports for it.
struct PortLine {
    // Bits per second.
    int baud = 9600;
    // CTS output flow control with RTS as the handshake line; when off, RTS is held on.
    bool hardwareHandshake = true;
    // XON/XOFF output flow control: an XOFF from the programmer stops our output until its XON.
    // While it is on, received XON and XOFF bytes are taken by the driver and never read.
    bool xonXoffOutput = false;
    // Sets the XON and XOFF characters to 0x11 and 0x13; when false they stay as they are.
    bool setXonXoffChars = false;
};

// The port's time-outs. A one-byte read returns at once when a byte is waiting, otherwise waits up
// to `readWaitMs` for one and returns with nothing. A write may take `writePerByteMs` for each byte
// plus `writeConstantMs` in all; a write that runs out of time returns with the bytes it got out.
struct PortTimeouts {
    int readWaitMs = 50;
    int writePerByteMs = 5;
    int writeConstantMs = 50;
};

// Outcome of a one-byte read.
enum class PortRead { Byte, Nothing, Error };

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Applies speed, framing and flow control; false when the device refused them.
    virtual bool SetLine(const PortLine &line) = 0;
    // Applies the read and write time-outs; false when the device refused them.
    virtual bool SetTimeouts(const PortTimeouts &timeouts) = 0;
    // Discards everything received and not yet read; nothing queued for sending is touched.
    virtual void PurgeReceive() = 0;
    // Clears the device's error state; returns the number of bytes still waiting in the transmit
    // queue, or -1 when the device could not be asked.
    virtual int ClearErrors() = 0;
    // Writes the bytes synchronously within the write time-outs; returns how many went out (fewer
    // than asked when the time ran out), or -1 when the write failed.
    virtual long Write(const uint8_t *data, std::size_t size) = 0;
    // Reads one byte, waiting at most the read time-out for it. Error covers a device that is gone
    // (an adapter unplugged, the other end of a terminal closed) as well as a failed call.
    virtual PortRead ReadByte(uint8_t &byte) = 0;
};

// Opens a COM device by name ("COM3", "\\.\COM36", "/dev/ttyUSB0") for reading and writing, not
// shared with any other program; nullptr when it cannot be opened. The port closes when the
// returned object is destroyed. Each platform defines this in its serial_port.cpp.
std::unique_ptr<SerialPort> OpenSerialPort(const std::string &name);
// Why the last OpenSerialPort of this process that failed could not open its port, in words that
// say what to do (no such device, permission, a program holding it); empty after a success.
std::string LastPortOpenProblem();
// The name OpenSerialPort takes for a port as a user writes it: on Windows a bare "COM12" becomes
// "\\.\COM12" (CreateFile knows only COM1 to COM9 by their bare names); anything else, and every
// name on POSIX, is kept as it is.
std::string PortDeviceName(const std::string &name);

// The serial ports this machine has, by the names a user writes and OpenSerialPort takes, in
// natural order (COM2 before COM10): on Windows the system's serial port list (which Wine fills
// from its ports and dosdevices too), on POSIX the terminal devices that stand for hardware
// (a serial port with a UART behind it, USB adapters, modems). Empty when none is found or the
// list cannot be read: a chooser then still takes a typed name.
std::vector<std::string> PresentSerialPorts();
// Sorts port names as a user counts them: the digits of a name compared by their number, the
// rest of it without regard to case ("COM2" < "COM10" < "com11" < "/dev/ttyUSB0").
void SortPortNames(std::vector<std::string> &names);
