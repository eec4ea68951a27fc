// qvprog on a pseudo-terminal, for the tests of what a person at a station types and sees.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

// qvprog on a pseudo-terminal, as a person at a station runs it.
class Terminal {
public:
    explicit Terminal(const std::string &arguments) {
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c",
                  (std::string("exec ") + QVPROG_PATH + " " + arguments).c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && Wait(std::chrono::seconds(0)) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    // Reads until `text` has appeared `times` times in all, up to `deadline`.
    bool WaitFor(const std::string &text, int times, std::chrono::milliseconds deadline) {
        auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            int seen = 0;
            for (std::size_t at = seen_.find(text); at != std::string::npos;
                 at = seen_.find(text, at + 1))
                ++seen;
            if (seen >= times)
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count())))
                return false;
        }
    }
    void Type(const std::string &text) {
        EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The exit code once the process ends within `deadline`; -1 if it does not.
    int Wait(std::chrono::milliseconds deadline) {
        auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                while (ReadSome(0)) {
                }
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            ReadSome(20);
        }
    }
    const std::string &Seen() const { return seen_; }

private:
    bool ReadSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        char buffer[1024];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};
