// Copies of this program on POSIX: fork and exec of /proc/self/exe, their output read through
// poll.
#include "platform/self_copies.h"

#include <cerrno>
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

bool StartCopy(Copy &copy, const std::vector<std::string> &args) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        errno = error;
        return false;
    }
    if (pid == 0) {
        // A copy does not outlive the run that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(pipeEnds[1], STDOUT_FILENO);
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
    return true;
}
} // namespace

void RunSelfCopies(const std::vector<std::vector<std::string>> &argLists,
                   const std::function<void(const SelfCopyEnd &)> &ended) {
    std::vector<Copy> copies(argLists.size());
    std::size_t running = 0;
    for (std::size_t i = 0; i < argLists.size(); ++i) {
        if (StartCopy(copies[i], argLists[i])) {
            ++running;
            continue;
        }
        SelfCopyEnd end;
        end.index = i;
        end.output = std::strerror(errno);
        ended(end);
    }
    while (running > 0) {
        std::vector<pollfd> watched;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < copies.size(); ++i)
            if (copies[i].out >= 0) {
                watched.push_back({copies[i].out, POLLIN, 0});
                which.push_back(i);
            }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t k = 0; k < watched.size(); ++k) {
            if (watched[k].revents == 0)
                continue;
            Copy &c = copies[which[k]];
            char buffer[4096];
            ssize_t n = read(c.out, buffer, sizeof buffer);
            if (n > 0) {
                c.output.append(buffer, static_cast<std::size_t>(n));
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
            SelfCopyEnd end;
            end.index = which[k];
            end.started = true;
            end.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            end.output = std::move(c.output);
            ended(end);
        }
    }
}
