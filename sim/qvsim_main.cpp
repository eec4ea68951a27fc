// qvsim: a Quorvel-11, -22 or -33 programmer on a pseudo-terminal. Prints the terminal's path
// as its first output line, then serves whatever host opens the terminal until SIGTERM or
// SIGINT. One thread, one poll loop.
#include <cerrno>
#include <cmath>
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

// A PC's serial port hands received bytes over in bursts: a USB adapter a packet of up to 64 bytes
// at a time, a UART with a deep receive FIFO as many.
constexpr size_t PaceBurst = 64;
} // namespace

int main(int argc, char **argv) {
    SimConfig config;
    std::string error;
    bool help = false;
    if (!ParseSimOptions(argc, argv, config, error, help)) {
        std::fprintf(stderr, "qvsim: %s\n%s", error.c_str(), SimUsageText());
        return 2;
    }
    if (help) {
        std::fputs(SimUsageText(), stdout);
        return 0;
    }

    WireLog log;
    WireLog *logp = nullptr;
    if (!config.logFile.empty()) {
        if (!OpenWireLog(log, config.logFile, config.logAllBytes)) {
            std::fprintf(stderr, "qvsim: cannot open the log %s\n", config.logFile.c_str());
            return 1;
        }
        logp = &log;
    }

    SimProgrammer sim;
    if (!SimInit(sim, config, logp, error)) {
        std::fprintf(stderr, "qvsim: %s\n", error.c_str());
        return 1;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);

    PtyTerminal pty;
    if (!OpenPtyTerminal(pty, config.speed, error)) {
        std::fprintf(stderr, "qvsim: %s\n", error.c_str());
        return 1;
    }
    if (!config.linkPath.empty() && !MakeLink(config.linkPath, pty.path, error)) {
        std::fprintf(stderr, "qvsim: %s\n", error.c_str());
        ClosePtyTerminal(pty);
        return 1;
    }
    int watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd >= 0 && inotify_add_watch(watchFd, pty.path.c_str(),
                                          IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(watchFd);
        watchFd = -1;
    }
    std::printf("%s\n", pty.path.c_str());
    std::fflush(stdout);
    LogFormat(logp, "START", "model=%d speed=%d firmware=%s tty=%s", config.model, config.speed,
              config.firmware.c_str(), pty.path.c_str());

    HostLineSettings settings;
    ReadHostLineSettings(pty, settings);
    LogSettings(logp, config, settings);

    std::string queue;
    size_t queued = 0; // bytes of `queue` already written
    double paceStart = 0;
    long paceSent = 0;
    const double byteRate = config.speed / 10.0;
    // With --pace the host's bytes take the line's time too: no more is taken than the line could
    // have carried since the last byte taken (or, after a pause, since one byte time ago).
    double inClock = 0;     // when the line finished carrying the last byte taken
    bool inBacklog = false; // the last read took all that was due: more may be waiting
    auto inputDue = [&](double at, double &base) {
        // Bytes waiting since before the last read have been on the line since then; bytes that
        // came to an idle line started at most one byte time ago.
        base = inBacklog ? inClock : std::max(inClock, at - 1.0 / byteRate);
        // The small addition keeps a whole byte time from rounding down to nothing.
        return static_cast<long>(std::floor((at - base) * byteRate + 1e-6));
    };
    double nextSettingsCheck = 0;
    double masterQuietUntil = 0;
    const char *stopReason = "signal";

    for (;;) {
        double now = MonotonicSeconds();
        SimTick(sim, now);
        if (!sim.out.empty()) {
            if (queued == queue.size()) {
                queue.clear();
                queued = 0;
                paceStart = now;
                paceSent = 0;
            }
            queue += sim.out;
            sim.out.clear();
        }

        // The chip file is up to date before the reply that follows a change goes out.
        if (sim.chipChanged && !config.dumpFile.empty()) {
            if (!SimDumpChip(sim, config.dumpFile))
                LogLine(logp, "NOTE", "cannot write the chip dump " + config.dumpFile);
            sim.chipChanged = false;
        }

        double wakeAt = now + 0.2;
        bool wantWrite = false;
        if (queued < queue.size()) {
            size_t allowed = queue.size() - queued;
            // A paced line hands the host its bytes as a UART with a receive FIFO does: in bursts
            // of up to PaceBurst bytes, each burst once its last byte is due.
            size_t burst = std::min<size_t>(PaceBurst, allowed);
            if (config.pace) {
                long due = static_cast<long>(std::floor((now - paceStart) * byteRate + 1e-6)) + 1 -
                           paceSent;
                allowed = due >= static_cast<long>(burst)
                              ? std::min<size_t>(allowed, static_cast<size_t>(due))
                              : 0;
            }
            if (allowed > 0) {
                ssize_t n = write(pty.master, queue.data() + queued, allowed);
                if (n > 0) {
                    LogBytes(logp, "TX", reinterpret_cast<const uint8_t *>(queue.data()) + queued,
                             static_cast<size_t>(n));
                    queued += static_cast<size_t>(n);
                    paceSent += n;
                    SimTouch(sim, MonotonicSeconds());
                }
            }
            if (queued < queue.size()) {
                if (config.pace) {
                    size_t next = std::min<size_t>(PaceBurst, queue.size() - queued);
                    wakeAt = std::min(
                        wakeAt,
                        paceStart +
                            static_cast<double>(paceSent + static_cast<long>(next) - 1) / byteRate);
                }
                wantWrite = !config.pace || allowed > 0;
            } else {
                queue.clear();
                queued = 0;
                SimSent(sim, MonotonicSeconds());
            }
        }
        double deadline = SimDeadline(sim);
        if (deadline >= 0)
            wakeAt = std::min(wakeAt, deadline);

        now = MonotonicSeconds();
        if (now >= nextSettingsCheck) {
            HostLineSettings current;
            if (ReadHostLineSettings(pty, current) && !SameLineSettings(current, settings)) {
                settings = current;
                LogSettings(logp, config, settings);
            }
            nextSettingsCheck = now + 0.1;
        }
        wakeAt = std::min(wakeAt, nextSettingsCheck);

        bool takeInput = true;
        if (config.pace) {
            double base = 0;
            if (inputDue(now, base) <= 0) {
                takeInput = false;
                wakeAt = std::min(wakeAt, base + 1.0 / byteRate);
            }
        }

        pollfd fds[3];
        fds[2].fd = watchFd;
        fds[2].events = POLLIN;
        fds[2].revents = 0;
        fds[0].fd = signalFd;
        fds[0].events = POLLIN;
        fds[1].fd = now < masterQuietUntil ? -1 : pty.master;
        fds[1].events = static_cast<short>((takeInput ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
        if (now < masterQuietUntil)
            wakeAt = std::min(wakeAt, masterQuietUntil);
        double wait = std::max(0.0, wakeAt - now);
        timespec timeout;
        timeout.tv_sec = static_cast<time_t>(wait);
        timeout.tv_nsec = static_cast<long>((wait - static_cast<double>(timeout.tv_sec)) * 1e9);
        int ready = ppoll(fds, 3, &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(signalFd, &info, sizeof info) > 0)
                LogFormat(logp, "NOTE", "signal %u", info.ssi_signo);
            break;
        }
        if (fds[2].revents & POLLIN)
            HandleTerminalEvents(watchFd, pty, logp);
        if (takeInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            uint8_t data[4096];
            size_t want = sizeof data;
            double base = 0;
            if (config.pace)
                want = std::min<size_t>(
                    want, static_cast<size_t>(std::max(1L, inputDue(MonotonicSeconds(), base))));
            ssize_t n = read(pty.master, data, want);
            if (config.pace && n > 0) {
                inClock = base + static_cast<double>(n) / byteRate;
                inBacklog = static_cast<size_t>(n) == want;
            }
            if (n <= 0) {
                // No host holds the terminal (only possible if our own slave end were gone):
                // look again a little later instead of spinning.
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    masterQuietUntil = MonotonicSeconds() + 0.05;
                continue;
            }
            HostLineSettings current;
            if (ReadHostLineSettings(pty, current) && !SameLineSettings(current, settings)) {
                settings = current;
                LogSettings(logp, config, settings);
            }
            size_t take = static_cast<size_t>(n);
            bool unplug = false;
            if (config.unplugAfter >= 0 &&
                sim.receivedBytes + static_cast<long>(take) >= config.unplugAfter) {
                take = static_cast<size_t>(config.unplugAfter - sim.receivedBytes);
                unplug = true;
            }
            LogBytes(logp, "RX", data, take);
            SimReceive(sim, data, take, Understood(config, settings), MonotonicSeconds());
            if (unplug) {
                LogFormat(logp, "FAULT", "terminal closed after %ld received bytes",
                          sim.receivedBytes);
                stopReason = "unplugged";
                break;
            }
        }
    }

    if (!config.dumpFile.empty() && !SimDumpChip(sim, config.dumpFile))
        std::fprintf(stderr, "qvsim: cannot write the chip dump %s\n", config.dumpFile.c_str());
    if (!config.linkPath.empty())
        RemoveLink(config.linkPath, pty.path);
    if (watchFd >= 0)
        close(watchFd);
    ClosePtyTerminal(pty);
    LogFormat(logp, "STOP", "reason=%s", stopReason);
    CloseWireLog(log);
    return 0;
}
