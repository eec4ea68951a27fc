// Gang runs over one qvprog process per port.
#include "cli/gang_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/exit_codes.h"
#include "cli/terminal_text.h"

namespace {
// A member that could not be started ends as a shell says of a program it cannot run.
constexpr int NotStartedExit = 127;
struct Member {
    GangMemberResult result;
    pid_t pid = -1;
    int out = -1;
    std::string output;
};

bool StartMember(Member &member, const std::vector<std::string> &args) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (pid == 0) {
        // A gang member does not outlive the run that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(ExitFailure);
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
    member.pid = pid;
    member.out = pipeEnds[0];
    return true;
}

// The member's two lines, once its output has ended and it has been reaped.
void Finish(Member &m, int status) {
    m.result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::size_t firstEnd = m.output.find('\n');
    if (firstEnd != std::string::npos) {
        m.result.json = m.output.substr(0, firstEnd);
        std::string rest = m.output.substr(firstEnd + 1);
        m.result.line = rest.substr(0, rest.find('\n'));
    }
    if (m.result.json.empty()) {
        std::string text =
            "qvprog ended with code " + std::to_string(m.result.exit) + " without a result";
        m.result.json = "{\"port\":" + JsonString(m.result.port) +
                        ",\"result\":\"no-result\",\"exit\":" + std::to_string(m.result.exit) +
                        ",\"message\":" + JsonString(text) + "}";
        m.result.line = m.result.port + ": " + text;
        if (m.result.exit == ExitSuccess)
            m.result.exit = ExitFailure;
    }
}
} // namespace

std::string PerPortFileName(const std::string &file, const std::string &port) {
    std::string tag = port.substr(port.find_last_of('/') + 1);
    std::size_t slash = file.find_last_of('/');
    std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file + "-" + tag;
    return file.substr(0, dot) + "-" + tag + file.substr(dot);
}

int RunGang(const std::string &command, const std::vector<std::string> &ports,
            const std::function<std::vector<std::string>(const std::string &port)> &childArgs,
            bool json, bool quiet, std::vector<GangMemberResult> *results) {
    std::vector<Member> members(ports.size());
    std::size_t running = 0;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        members[i].result.port = ports[i];
        if (StartMember(members[i], childArgs(ports[i]))) {
            ++running;
        } else {
            members[i].result.exit = ExitFailure;
            std::string text = std::string("cannot start a process: ") + std::strerror(errno);
            members[i].result.json =
                "{\"port\":" + JsonString(ports[i]) +
                ",\"result\":\"no-result\",\"exit\":1,\"message\":" + JsonString(text) + "}";
            members[i].result.line = ports[i] + ": " + text;
            std::puts((json ? members[i].result.json : members[i].result.line).c_str());
        }
    }
    std::fflush(stdout);
    // Each member's own waits are bounded by the core's reply limits, so this loop ends when the
    // slowest programmer has answered or been given up.
    while (running > 0) {
        std::vector<pollfd> watched;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].out >= 0) {
                watched.push_back({members[i].out, POLLIN, 0});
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
            Member &m = members[which[k]];
            char buffer[4096];
            ssize_t n = read(m.out, buffer, sizeof buffer);
            if (n > 0) {
                m.output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            close(m.out);
            m.out = -1;
            int status = 0;
            while (waitpid(m.pid, &status, 0) < 0 && errno == EINTR) {
            }
            Finish(m, status);
            --running;
            std::puts((json ? m.result.json : m.result.line).c_str());
            std::fflush(stdout);
        }
    }
    if (results != nullptr)
        for (const Member &m : members)
            results->push_back(m.result);
    std::size_t succeeded = 0;
    std::string failed;
    for (const Member &m : members) {
        if (m.result.exit == ExitSuccess) {
            ++succeeded;
            continue;
        }
        failed += (failed.empty() ? "" : ", ") + m.result.port + " (exit " +
                  std::to_string(m.result.exit) + ")";
    }
    if (!quiet) {
        FILE *out = json ? stderr : stdout;
        std::fprintf(out, "qvprog %s: %zu of %zu programmers succeeded%s%s\n", command.c_str(),
                     succeeded, members.size(), failed.empty() ? "" : "; failed: ", failed.c_str());
    }
    return succeeded == members.size() ? ExitSuccess : ExitGangFailed;
}
