// qvsim: a Quorvel programmer on a pseudo-terminal; start-up, one poll loop and shutdown.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/line_pacing.h"
#include "sim/programmer.h"
#include "sim/pty_terminal.h"
#include "sim/sim_options.h"
#include "sim/wire_log.h"

namespace {

int MakeLink(const std::string &link, const std::string &target, std::string &error) {
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symbolic link";
            return 0;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        error = "cannot make the link " + link + ": " + std::strerror(errno);
        return 0;
    }
    return 1;
}

// Removes the link only while it still points at this simulator's terminal.
void RemoveLink(const std::string &link, const std::string &target) {
    char buffer[4096];
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n < 0)
        return;
    buffer[n] = '\0';
    if (target == buffer)
        unlink(link.c_str());
}

// A host that opened the terminal exclusively (TIOCEXCL) leaves the flag behind when it closes,
// because the simulator keeps its own end open; without clearing it, a host that is not root
// could not open the terminal again.
void HandleTerminalEvents(int watchFd, const PtyTerminal &pty, WireLog *log) {
    alignas(inotify_event) char buffer[4096];
    ssize_t n = read(watchFd, buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
        const inotify_event *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->mask & IN_OPEN)
            LogLine(log, "NOTE", "host opened the terminal");
        if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
            LogLine(log, "NOTE", "host closed the terminal");
            ioctl(pty.slave, TIOCNXCL);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
}

bool Understood(const SimConfig &config, const HostLineSettings &s) {
    return s.speed == config.speed && s.dataBits == 8 && !s.parity;
}

void LogSettings(WireLog *log, const SimConfig &config, const HostLineSettings &s) {
    bool expectedFlow = config.model == 11 ? (s.xonXoff && !s.rtsCts) : (s.rtsCts && !s.xonXoff);
    LogLine(log, "LINE",
            DescribeLineSettings(s) + " understood=" + (Understood(config, s) ? "yes" : "no") +
                " flow-as-model=" + (expectedFlow ? "yes" : "no"));
}

// Everything one run of the simulator holds, from start-up to shutdown.
struct Session {
    SimConfig config;
    WireLog log;
    WireLog *logp = nullptr; // null without --log
    SimProgrammer sim;
    PtyTerminal pty;
    int signalFd = -1;
    int watchFd = -1; // inotify on the terminal: the host opening and closing it
    HostLineSettings settings;
    LinePacing line;
    double nextSettingsCheck = 0;
    double masterQuietUntil = 0;
    const char *stopReason = "signal";
};

// Logs the host's settings when they changed since last seen.
void CheckSettings(Session &s) {
    HostLineSettings current;
    if (ReadHostLineSettings(s.pty, current) && !SameLineSettings(current, s.settings)) {
        s.settings = current;
        LogSettings(s.logp, s.config, s.settings);
    }
}

// Opens the log, the programmer and the terminal, and prints the terminal's path; on failure a
// message on standard error and false.
bool StartSession(Session &s) {
    std::string error;
    if (!s.config.logFile.empty()) {
        if (!OpenWireLog(s.log, s.config.logFile, s.config.logAllBytes)) {
            std::fprintf(stderr, "qvsim: cannot open the log %s\n", s.config.logFile.c_str());
            return false;
        }
        s.logp = &s.log;
    }
    if (!SimInit(s.sim, s.config, s.logp, error)) {
        std::fprintf(stderr, "qvsim: %s\n", error.c_str());
        return false;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    s.signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);

    if (!OpenPtyTerminal(s.pty, s.config.speed, error)) {
        std::fprintf(stderr, "qvsim: %s\n", error.c_str());
        return false;
    }
    if (!s.config.linkPath.empty() && !MakeLink(s.config.linkPath, s.pty.path, error)) {
        std::fprintf(stderr, "qvsim: %s\n", error.c_str());
        ClosePtyTerminal(s.pty);
        return false;
    }
    s.watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.watchFd >= 0 && inotify_add_watch(s.watchFd, s.pty.path.c_str(),
                                            IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(s.watchFd);
        s.watchFd = -1;
    }
    std::printf("%s\n", s.pty.path.c_str());
    std::fflush(stdout);
    LogFormat(s.logp, "START", "model=%d speed=%d firmware=%s tty=%s", s.config.model,
              s.config.speed, s.config.firmware.c_str(), s.pty.path.c_str());

    ReadHostLineSettings(s.pty, s.settings);
    LogSettings(s.logp, s.config, s.settings);
    InitLinePacing(s.line, s.config.pace, s.config.speed);
    return true;
}

// Writes what the line lets go of the programmer's output; lowers `wakeAt` to when more may go
// and sets `wantWrite` when the terminal's room is what holds it back.
void SendOutput(Session &s, double now, double &wakeAt, bool &wantWrite) {
    if (!LineOutputPending(s.line))
        return;
    size_t allowed = LineOutputReleasable(s.line, now);
    if (allowed > 0) {
        ssize_t n = write(s.pty.master, LineOutputData(s.line), allowed);
        if (n > 0) {
            LogBytes(s.logp, "TX", reinterpret_cast<const uint8_t *>(LineOutputData(s.line)),
                     static_cast<size_t>(n));
            LineOutputWritten(s.line, static_cast<size_t>(n));
            SimTouch(s.sim, MonotonicSeconds());
        }
    }
    if (LineOutputPending(s.line)) {
        if (s.line.paced)
            wakeAt = std::min(wakeAt, NextLineOutputAt(s.line));
        wantWrite = !s.line.paced || allowed > 0;
    } else {
        SimSent(s.sim, MonotonicSeconds());
    }
}

// Reads what the host sent (as much as the line has carried) and hands it to the programmer;
// false when --unplug-after ends the run.
bool TakeInput(Session &s) {
    uint8_t data[4096];
    LineInputGrant grant = GrantLineInput(s.line, MonotonicSeconds(), sizeof data);
    ssize_t n = read(s.pty.master, data, grant.bytes);
    if (n <= 0) {
        // No host holds the terminal (only possible if our own slave end were gone): look again
        // a little later instead of spinning.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            s.masterQuietUntil = MonotonicSeconds() + 0.05;
        return true;
    }
    LineInputTaken(s.line, grant, static_cast<size_t>(n));
    CheckSettings(s);
    size_t take = static_cast<size_t>(n);
    bool unplug = false;
    if (s.config.unplugAfter >= 0 &&
        s.sim.receivedBytes + static_cast<long>(take) >= s.config.unplugAfter) {
        take = static_cast<size_t>(s.config.unplugAfter - s.sim.receivedBytes);
        unplug = true;
    }
    LogBytes(s.logp, "RX", data, take);
    SimReceive(s.sim, data, take, Understood(s.config, s.settings), MonotonicSeconds());
    if (!unplug)
        return true;
    LogFormat(s.logp, "FAULT", "terminal closed after %ld received bytes", s.sim.receivedBytes);
    s.stopReason = "unplugged";
    return false;
}

// One round of the loop: the programmer's timers and output, the host's settings, then one wait
// for the terminal, a signal or the next thing due. False when the run ends.
bool ServeOnce(Session &s) {
    double now = MonotonicSeconds();
    SimTick(s.sim, now);
    if (!s.sim.out.empty())
        QueueLineOutput(s.line, SimTakeOutput(s.sim), now);

    // The chip file is up to date before the reply that follows a change goes out.
    if (s.sim.chipChanged && !s.config.dumpFile.empty()) {
        if (!SimDumpChip(s.sim, s.config.dumpFile))
            LogLine(s.logp, "NOTE", "cannot write the chip dump " + s.config.dumpFile);
        s.sim.chipChanged = false;
    }

    double wakeAt = now + 0.2;
    bool wantWrite = false;
    SendOutput(s, now, wakeAt, wantWrite);
    double deadline = SimDeadline(s.sim);
    if (deadline >= 0)
        wakeAt = std::min(wakeAt, deadline);

    now = MonotonicSeconds();
    if (now >= s.nextSettingsCheck) {
        CheckSettings(s);
        s.nextSettingsCheck = now + 0.1;
    }
    wakeAt = std::min(wakeAt, s.nextSettingsCheck);
    bool takeInput = LineInputDue(s.line, now, wakeAt);

    pollfd fds[3];
    fds[2].fd = s.watchFd;
    fds[2].events = POLLIN;
    fds[2].revents = 0;
    fds[0].fd = s.signalFd;
    fds[0].events = POLLIN;
    fds[1].fd = now < s.masterQuietUntil ? -1 : s.pty.master;
    fds[1].events = static_cast<short>((takeInput ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
    if (now < s.masterQuietUntil)
        wakeAt = std::min(wakeAt, s.masterQuietUntil);
    double wait = std::max(0.0, wakeAt - now);
    timespec timeout;
    timeout.tv_sec = static_cast<time_t>(wait);
    timeout.tv_nsec = static_cast<long>((wait - static_cast<double>(timeout.tv_sec)) * 1e9);
    int ready = ppoll(fds, 3, &timeout, nullptr);
    if (ready < 0 && errno != EINTR)
        return false;
    if (ready <= 0)
        return true;
    if (fds[0].revents & POLLIN) {
        signalfd_siginfo info;
        if (read(s.signalFd, &info, sizeof info) > 0)
            LogFormat(s.logp, "NOTE", "signal %u", info.ssi_signo);
        return false;
    }
    if (fds[2].revents & POLLIN)
        HandleTerminalEvents(s.watchFd, s.pty, s.logp);
    if (takeInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        return TakeInput(s);
    return true;
}

// Writes the chip dump, removes the link and closes the terminal and the log.
void EndSession(Session &s) {
    if (!s.config.dumpFile.empty() && !SimDumpChip(s.sim, s.config.dumpFile))
        std::fprintf(stderr, "qvsim: cannot write the chip dump %s\n", s.config.dumpFile.c_str());
    if (!s.config.linkPath.empty())
        RemoveLink(s.config.linkPath, s.pty.path);
    if (s.watchFd >= 0)
        close(s.watchFd);
    ClosePtyTerminal(s.pty);
    LogFormat(s.logp, "STOP", "reason=%s", s.stopReason);
    CloseWireLog(s.log);
}

} // namespace

int main(int argc, char **argv) {
    Session session;
    std::string error;
    bool help = false;
    // As the first argument, as the manual page's maker and package scripts ask for it.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("qvsim " QV_VERSION);
        return 0;
    }
    if (!ParseSimOptions(argc, argv, session.config, error, help)) {
        std::fprintf(stderr, "qvsim: %s\n%s", error.c_str(), SimUsageText());
        return 2;
    }
    if (help) {
        std::fputs(SimUsageText(), stdout);
        return 0;
    }
    if (!StartSession(session))
        return 1;
    while (ServeOnce(session)) {
    }
    EndSession(session);
    return 0;
}
