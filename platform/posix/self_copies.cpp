// Copies of this program on POSIX: fork and exec of /proc/self/exe, their output read through
// poll.
#include "platform/self_copies.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A copy that could not be run ends as a shell says of a program it cannot run.
constexpr int NotStartedExit = 127;

struct Copy {
    pid_t pid = -1;
    int out = -1;
    std::string output;
};

bool StartCopy(Copy &copy, const std::vector<std::string> &args, const std::string &handed) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    int handEnds[2] = {-1, -1};
    if (!handed.empty() && pipe2(handEnds, O_CLOEXEC) != 0) {
        int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        errno = error;
        return false;
    }
    auto closeHand = [&] {
        for (int &end : handEnds)
            if (end >= 0) {
                close(end);
                end = -1;
            }
    };
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        closeHand();
        errno = error;
        return false;
    }
    if (pid == 0) {
        // A copy does not outlive the run that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(pipeEnds[1], STDOUT_FILENO);
        // dup2 leaves the new descriptor open across exec; every other one closes there.
        if (handEnds[0] == kHandedTextFd ? fcntl(kHandedTextFd, F_SETFD, 0) < 0
            : handEnds[0] >= 0           ? dup2(handEnds[0], kHandedTextFd) < 0
                                         : false)
            _exit(NotStartedExit);
        std::vector<char *> argv;
        static char self[] = "qvprog";
        argv.push_back(self);
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(NotStartedExit);
    }
    close(pipeEnds[1]);
    copy.pid = pid;
    copy.out = pipeEnds[0];
    if (handEnds[1] >= 0) {
        // A connection string is far smaller than a pipe's buffer: this write does not wait.
        close(handEnds[0]);
        handEnds[0] = -1;
        const ssize_t written = write(handEnds[1], handed.data(), handed.size());
        (void)written; // a copy that got less finds the text cut and stops
        closeHand();
    }
    return true;
}

// Reads what is there until the writer closes it, within `deadline`.
bool ReadAllWithin(int fd, std::string &text, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() > 65536)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}
} // namespace

bool ReadHandedText(std::string &text) {
    text.clear();
    const bool read = ReadAllWithin(kHandedTextFd, text,
                                    std::chrono::steady_clock::now() + std::chrono::seconds(5));
    close(kHandedTextFd);
    return read && !text.empty();
}

void RunSelfCopies(const std::vector<std::vector<std::string>> &argLists, long silenceLimitMs,
                   const std::function<void(const SelfCopyEnd &)> &ended,
                   const std::string &handed) {
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::milliseconds(silenceLimitMs > 0 ? silenceLimitMs : 1);
    std::vector<Copy> copies(argLists.size());
    std::vector<Clock::time_point> heard(argLists.size(), Clock::now());
    std::size_t running = 0;
    for (std::size_t i = 0; i < argLists.size(); ++i) {
        if (StartCopy(copies[i], argLists[i], handed)) {
            heard[i] = Clock::now();
            ++running;
            continue;
        }
        SelfCopyEnd end;
        end.index = i;
        end.output = std::strerror(errno);
        ended(end);
    }
    // Killed copies not reaped yet: one stuck in the kernel ends only when its call returns.
    std::vector<pid_t> unreaped;
    while (running > 0) {
        std::vector<pollfd> watched;
        std::vector<std::size_t> which;
        Clock::time_point due = Clock::time_point::max();
        for (std::size_t i = 0; i < copies.size(); ++i)
            if (copies[i].out >= 0) {
                watched.push_back({copies[i].out, POLLIN, 0});
                which.push_back(i);
                due = std::min(due, heard[i] + limit);
            }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        int ready = poll(watched.data(), watched.size(),
                         static_cast<int>(std::clamp<long long>(wait, 0, 60000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t k = 0; k < watched.size(); ++k) {
            const std::size_t index = which[k];
            Copy &c = copies[index];
            SelfCopyEnd end;
            end.index = index;
            end.started = true;
            if (watched[k].revents == 0) {
                if (Clock::now() - heard[index] < limit)
                    continue;
                // Silent for the whole limit: ended here, without waiting for its output to close.
                kill(c.pid, SIGKILL);
                close(c.out);
                c.out = -1;
                int status = 0;
                if (waitpid(c.pid, &status, WNOHANG) != c.pid)
                    unreaped.push_back(c.pid);
                --running;
                end.stopped = true;
                end.exit = 128 + SIGKILL;
                end.output = std::move(c.output);
                ended(end);
                continue;
            }
            char buffer[4096];
            ssize_t n = read(c.out, buffer, sizeof buffer);
            if (n > 0) {
                c.output.append(buffer, static_cast<std::size_t>(n));
                heard[index] = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            close(c.out);
            c.out = -1;
            int status = 0;
            while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
            }
            --running;
            end.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            end.output = std::move(c.output);
            ended(end);
        }
    }
    // A killed copy is normally gone at once; one that is not is left to the system rather than
    // waited for without end.
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    for (pid_t pid : unreaped)
        while (waitpid(pid, nullptr, WNOHANG) == 0 && Clock::now() < giveUp)
            poll(nullptr, 0, 10);
}
