// Opens the pseudo-terminal pair and reads back the line settings a host put on it.
#include "sim/pty_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Sets up a pseudo-terminal with both ends held here, and reports what a host later did to its
// line settings. The two ends share one set of settings, so what the host applies can be read
// through pty.slave. OpenPtyTerminal has to succeed before ReadHostLineSettings can answer, and
// ClosePtyTerminal ends both. When opening, a speed other than 9600 or 19200 becomes 38400;
// reading back knows a wider set.
static speed_t SpeedConstant(int speed) {
    switch (speed) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    default:
        return B38400;
    }
}

// Speed constants are codes rather than rates (B9600 is 13 on Linux), hence the table; a code not
// listed gives 0.
static int SpeedValue(speed_t constant) {
    switch (constant) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

int OpenPtyTerminal(PtyTerminal &pty, int speed, std::string &error) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return 0;
    }
    // The slave can be opened only after grantpt and unlockpt. ptsname returns a buffer that a
    // later call may overwrite, so the name is copied into pty.path.
    const char *name = ptsname(pty.master);
    if (name == nullptr) {
        error = "cannot name the pseudo-terminal";
        return 0;
    }
    pty.path = name;
    pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return 0;
    }
    termios t;
    if (tcgetattr(pty.slave, &t) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return 0;
    }
    // Raw mode turns off echo, line editing and CR/LF translation; with echo on, bytes written to
    // the master would come back to it as input. It also leaves 8 data bits, no parity and no
    // XON/XOFF as the state a host starts from.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedConstant(speed));
    cfsetospeed(&t, SpeedConstant(speed));
    if (tcsetattr(pty.slave, TCSANOW, &t) != 0) {
        error = std::string("cannot set the terminal up: ") + std::strerror(errno);
        return 0;
    }
    return 1;
}

void ClosePtyTerminal(PtyTerminal &pty) {
    if (pty.slave >= 0)
        close(pty.slave);
    if (pty.master >= 0)
        close(pty.master);
    pty.slave = pty.master = -1;
}

int ReadHostLineSettings(const PtyTerminal &pty, HostLineSettings &settings) {
    termios t;
    if (pty.slave < 0 || tcgetattr(pty.slave, &t) != 0)
        return 0;
    settings.speed = SpeedValue(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
        break;
    }
    settings.parity = (t.c_cflag & PARENB) != 0;
    settings.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    settings.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    settings.xonXoff = (t.c_iflag & IXON) != 0;
    return 1;
}

std::string DescribeLineSettings(const HostLineSettings &s) {
    const char *flow =
        s.rtsCts ? (s.xonXoff ? "rtscts+xonxoff" : "rtscts") : (s.xonXoff ? "xonxoff" : "none");
    return "speed=" + std::to_string(s.speed) + " data=" + std::to_string(s.dataBits) +
           " parity=" + (s.parity ? "on" : "none") + " stop=" + (s.twoStopBits ? "2" : "1") +
           " flow=" + flow;
}

// A field added to HostLineSettings must be compared here too, or a change in it alone goes
// unnoticed.
bool SameLineSettings(const HostLineSettings &a, const HostLineSettings &b) {
    return a.speed == b.speed && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.twoStopBits == b.twoStopBits && a.rtsCts == b.rtsCts && a.xonXoff == b.xonXoff;
}
