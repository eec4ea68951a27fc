// The tests' host end of the pseudo-terminal.
#include "tests/sim/sim_test_host.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Speeds outside the three listed cases, 38400 among them, come out as B38400; there is no error
// value.
speed_t SpeedConstant(int speed) {
    switch (speed) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 4800:
        return B4800;
    default:
        return B38400;
    }
}

} // namespace

TestHost::~TestHost() {
    Close();
}

bool TestHost::Open(const std::string &path) {
    Close();
    // O_NONBLOCK makes read and write return at once, which the deadline loops below depend on.
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
}

void TestHost::Close() {
    if (fd >= 0)
        close(fd);
    // Back to -1, so that the destructor's Close after an explicit one does not close a descriptor
    // number reused meanwhile.
    fd = -1;
}

bool TestHost::Configure(int speed, int model) {
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return false;
    // Raw mode also clears IXON, so the flow control has to be set after this call.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // CSIZE masks the whole character size field, which must be zero before CS8 is put in.
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
    t.c_cflag |= CS8;
    if (model == 11) {
        t.c_cflag &= ~CRTSCTS;
        t.c_iflag |= IXON;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    } else {
        t.c_cflag |= CRTSCTS;
        t.c_iflag &= ~IXON;
    }
    cfsetispeed(&t, SpeedConstant(speed));
    cfsetospeed(&t, SpeedConstant(speed));
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool TestHost::BinaryReceive(int speed) {
    if (!Configure(speed, 11))
        return false;
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return false;
    // While IXON is on, the terminal takes 0x11 and 0x13 from the input as start and stop, and a
    // binary read would miss them as data.
    t.c_iflag &= ~IXON;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool TestHost::Write(const std::string &bytes) {
    size_t done = 0;
    // One limit for the whole string, checked only when a write makes no progress.
    auto end = Clock::now() + std::chrono::seconds(5);
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (Clock::now() > end)
            return false;
        pollfd p{fd, POLLOUT, 0};
        // Short waits bring the loop back to the time check even if the terminal stays full.
        poll(&p, 1, 50);
    }
    return true;
}

bool TestHost::Send(const std::string &bytes) {
    // A late reply to an earlier command would otherwise be read as the answer to this one.
    tcflush(fd, TCIFLUSH);
    return Write(bytes);
}

bool TestHost::ReadBytes(size_t count, std::string &bytes, std::chrono::milliseconds deadline) {
    bytes.clear();
    auto end = Clock::now() + deadline;
    while (bytes.size() < count) {
        char buffer[4096];
        // Asks for no more than is missing, so later bytes stay in the terminal for the next read.
        // For a count of 5000, a full first read of 4096 leaves 904 to ask for.
        size_t want = std::min(sizeof buffer, count - bytes.size());
        ssize_t n = read(fd, buffer, want);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Measured against the fixed end, so wakeups do not lengthen the wait. The cast drops
        // fractions: less than 1 ms left counts as 0 and gives up, with the partial bytes kept.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    return true;
}

bool TestHost::ReadLine(std::string &line, std::chrono::milliseconds deadline) {
    line.clear();
    auto end = Clock::now() + deadline;
    for (;;) {
        char c;
        // One byte at a time, because anything read past the LF would have nowhere to go.
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            line += c;
            if (c == '\n')
                return true;
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

std::string TestHost::Exchange(const std::string &command) {
    std::string line;
    if (!Send(command) || !ReadLine(line))
        return "";
    // "OK\r\n" becomes "OK"; a line ending in LF alone keeps it.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
    return line;
}

bool TestHost::Quiet(std::chrono::milliseconds time) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(time.count())) == 0;
}
