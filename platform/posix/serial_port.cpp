// The serial port over a POSIX terminal device (termios), for the command-line tool and the native
// tests on a pseudo-terminal.
#include "platform/port.h"

#include "platform/posix/port_problem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

speed_t SpeedCode(int baud, bool &known) {
    static const struct {
        int baud;
        speed_t code;
    } speeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                  {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto &s : speeds)
        if (s.baud == baud) {
            known = true;
            return s.code;
        }
    known = false;
    return B9600;
}

// Rounded up, so that a wait never ends short of its time-out.
long MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<long>(left.count()) : 0;
}

class PosixSerialPort final : public SerialPort {
public:
    explicit PosixSerialPort(int fd) : fd_(fd) {}
    ~PosixSerialPort() override { close(fd_); }

    bool SetLine(const PortLine &line) override {
        termios t{};
        if (tcgetattr(fd_, &t) != 0)
            return false;
        bool known = false;
        speed_t speed = SpeedCode(line.baud, known);
        if (!known)
            return false;
        baud_ = line.baud;
        // Raw bytes both ways: the programmer's lines are read byte by byte as they come.
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXOFF | IXANY | INPCK);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (line.hardwareHandshake)
            t.c_cflag |= CRTSCTS;
        if (line.xonXoffOutput)
            t.c_iflag |= IXON;
        else
            t.c_iflag &= ~static_cast<tcflag_t>(IXON);
        if (line.setXonXoffChars) {
            t.c_cc[VSTART] = 0x11;
            t.c_cc[VSTOP] = 0x13;
        }
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        if (tcsetattr(fd_, TCSANOW, &t) != 0)
            return false;
        if (!line.hardwareHandshake) {
            // RTS held on; a pseudo-terminal has no modem lines, which is no fault.
            int rts = TIOCM_RTS;
            ioctl(fd_, TIOCMBIS, &rts);
        }
        return true;
    }

    bool SetTimeouts(const PortTimeouts &timeouts) override {
        timeouts_ = timeouts;
        return true;
    }

    void PurgeReceive() override {
        receivedCount_ = receivedTaken_ = 0;
        tcflush(fd_, TCIFLUSH);
    }

    int ClearErrors() override {
        // A terminal keeps no error state to clear; what is left is the transmit queue.
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0)
            return -1;
        return queued;
    }

    long Write(const uint8_t *data, std::size_t size) override {
        auto deadline =
            Clock::now() + std::chrono::milliseconds(static_cast<long>(timeouts_.writePerByteMs) *
                                                         static_cast<long>(size) +
                                                     timeouts_.writeConstantMs);
        std::size_t sent = 0;
        while (sent < size) {
            ssize_t n = write(fd_, data + sent, size - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
            long left = MillisecondsLeft(deadline);
            if (left == 0)
                break;
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
                return -1;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return -1;
        }
        // A write is over when its bytes have left, as a synchronous write on the device is;
        // what has not left by the deadline is dropped, as a timed-out write drops it.
        // Looking again about when all but the last of the bytes still queued have left at the
        // line's speed keeps both the lateness and the number of looks small.
        for (;;) {
            int queued = 0;
            if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0)
                break;
            if (MillisecondsLeft(deadline) == 0) {
                tcflush(fd_, TCOFLUSH);
                break;
            }
            long micros = static_cast<long>(queued - 1) * 10L * 1000000L / baud_;
            usleep(static_cast<useconds_t>(std::clamp(micros, 50L, 100000L)));
        }
        return static_cast<long>(sent);
    }

    PortRead ReadByte(uint8_t &byte) override {
        // What has arrived is taken from the device in one read and handed out a byte at a time,
        // as a driver's receive buffer does: one system call a byte would cost more processor
        // time than the line is worth at its higher speeds.
        if (TakeReceived(byte))
            return PortRead::Byte;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.readWaitMs);
        for (;;) {
            ssize_t n = read(fd_, received_, sizeof received_);
            if (n > 0) {
                receivedCount_ = static_cast<std::size_t>(n);
                TakeReceived(byte);
                return PortRead::Byte;
            }
            // EIO: the other end of the terminal has closed, or the device has gone.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return PortRead::Error;
            long left = MillisecondsLeft(deadline);
            pollfd p{fd_, POLLIN, 0};
            int ready = poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno != EINTR)
                return PortRead::Error;
            // The last read brought nothing, so a hang-up here is not pending data.
            if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return PortRead::Error;
            if (MillisecondsLeft(deadline) == 0) {
                // A byte that came with the last moment of the wait still counts.
                if (ready > 0 && (n = read(fd_, received_, sizeof received_)) > 0) {
                    receivedCount_ = static_cast<std::size_t>(n);
                    TakeReceived(byte);
                    return PortRead::Byte;
                }
                return PortRead::Nothing;
            }
        }
    }

private:
    bool TakeReceived(uint8_t &byte) {
        if (receivedTaken_ == receivedCount_)
            return false;
        byte = received_[receivedTaken_++];
        if (receivedTaken_ == receivedCount_)
            receivedTaken_ = receivedCount_ = 0;
        return true;
    }

    int fd_;
    int baud_ = 9600;
    uint8_t received_[256];
    std::size_t receivedCount_ = 0;
    std::size_t receivedTaken_ = 0;
    PortTimeouts timeouts_;
};
} // namespace

std::unique_ptr<SerialPort> OpenSerialPort(const std::string &name) {
    int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NotePortOpenFailure(name, errno == EBUSY ? PortOpenFailure::Busy : PortOpenFailure::Open,
                            errno);
        return nullptr;
    }
    // Not shared: no second program (or second open in this one) may hold the device meanwhile.
    PortOpenFailure failure = PortOpenFailure::None;
    if (!isatty(fd))
        failure = PortOpenFailure::NotTerminal;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
        failure = PortOpenFailure::Busy;
    if (failure != PortOpenFailure::None) {
        int error = errno;
        close(fd);
        NotePortOpenFailure(name, failure, error);
        return nullptr;
    }
    NotePortOpenFailure(name, PortOpenFailure::None, 0);
    return std::make_unique<PosixSerialPort>(fd);
}

std::string PortDeviceName(const std::string &name) {
    return name;
}

std::vector<std::string> PresentSerialPorts() {
    // A terminal stands for hardware when the kernel links it to a device; of the 8250 ports it
    // makes for every possible UART, only those whose type is not 0 (unknown) have one behind
    // them.
    std::vector<std::string> ports;
    DIR *dir = opendir("/sys/class/tty");
    if (!dir)
        return ports;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        const std::string base = "/sys/class/tty/" + name;
        struct stat st {};
        if (stat((base + "/device").c_str(), &st) != 0)
            continue;
        if (name.rfind("ttyS", 0) == 0) {
            char type[16] = {};
            FILE *f = std::fopen((base + "/type").c_str(), "r");
            if (!f)
                continue;
            const bool read = std::fgets(type, sizeof type, f) != nullptr;
            std::fclose(f);
            if (!read || std::atoi(type) == 0)
                continue;
        }
        ports.push_back("/dev/" + name);
    }
    closedir(dir);
    SortPortNames(ports);
    return ports;
}
