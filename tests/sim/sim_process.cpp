// Runs qvsim as a child process for the tests: start with a deadline, stop, reap.
#include "tests/sim/sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef QVSIM_BUILT_PATH
// Used when the build passes no path. `execv` does not search PATH, so this bare name is looked up
// in the current directory.
#define QVSIM_BUILT_PATH "qvsim"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because `poll` takes a negative timeout as waiting without end. A part of a
// millisecond is cut off, so 0.9 ms left gives 0.
int MillisecondsLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Removes the directory when the static object in SimTempPath is destroyed at program exit. The
// error code overload keeps a failed removal from throwing out of the destructor.
struct TempDirectory {
    std::string path;
    ~TempDirectory() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

} // namespace

std::string QvsimPath() {
    const char *env = std::getenv("QVSIM");
    return (env != nullptr && *env != '\0') ? env : QVSIM_BUILT_PATH;
}

// The directory is made on the first call and shared by later ones. The serial number keeps equal
// names apart: two requests for `wire.log` end in `1-wire.log` and `2-wire.log`.
std::string SimTempPath(const std::string &name) {
    static TempDirectory directory;
    static unsigned serial = 0;
    if (directory.path.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
        std::string pattern = base + "/qvsim-test-XXXXXX";
        // `mkdtemp` writes the chosen name over the X's, so it needs a writable, terminated copy.
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back('\0');
        if (mkdtemp(text.data()) == nullptr)
            return base + "/" + name;
        directory.path = text.data();
    }
    return directory.path + "/" + std::to_string(++serial) + "-" + name;
}

SimProcess::~SimProcess() {
    Stop();
}

bool SimProcess::Start(const std::vector<std::string> &args, const std::string &logPath,
                       std::chrono::milliseconds deadline) {
    if (pid_ > 0) {
        error_ = "a simulator is already running";
        return false;
    }
    error_.clear();
    terminalPath_.clear();
    exitCode_ = -1;
    logPath_ = logPath;
    std::vector<std::string> all{QvsimPath()};
    all.insert(all.end(), args.begin(), args.end());
    if (!logPath.empty()) {
        all.push_back("--log");
        all.push_back(logPath);
    }
    // Built before the fork because allocating memory is not async-signal-safe in the child. The
    // pointers refer to `all`, which must stay unchanged until `execv`.
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec drops both pipe ends in qvsim, while the copy that `dup2` puts on standard
    // output lacks the flag and stays open.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Noted before the fork so that the child can tell whether its parent died before the death
    // signal was armed. In that case no signal would come, and the child exits by itself.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        // The signal mask survives fork and exec. If the test had SIGTERM blocked, qvsim would
        // inherit that and Stop would have to wait for SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must give up its write end, or the read below would never see end of file when
    // the child dies early.
    close(out[1]);
    pid_ = pid;

    // A fixed end time, so neither interrupted polls nor the single-byte reads stretch the
    // deadline.
    auto end = Clock::now() + deadline;
    std::string line;
    bool complete = false;
    while (!complete) {
        pollfd p{out[0], POLLIN, 0};
        int left = MillisecondsLeft(end);
        int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c;
        ssize_t n = read(out[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            complete = true;
        else
            line += c;
    }
    close(out[0]);
    if (!complete || line.empty()) {
        // Stop comes before the message because it reaps the child and sets `exitCode_`. A failed
        // `execv` shows up here as exit code 127.
        Stop(std::chrono::seconds(2));
        error_ = "qvsim (" + all[0] + ") gave no terminal path" +
                 (exitCode_ >= 0 ? "; exit code " + std::to_string(exitCode_) : "");
        return false;
    }
    terminalPath_ = line;
    return true;
}

// Turns a wait status into a shell-like code, for example 128 + 15 = 143 after SIGTERM, and clears
// `pid_` so that the number is not signalled again.
void SimProcess::Reap(int status) {
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status)
                                  : (WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1);
    pid_ = -1;
}

bool SimProcess::Running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    // WNOHANG returns 0 at once while the child lives.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        Reap(status);
        return false;
    }
    return true;
}

bool SimProcess::WaitForExit(std::chrono::milliseconds deadline) {
    auto end = Clock::now() + deadline;
    for (;;) {
        if (!Running())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// With nothing running, the code of the last ended process is returned again.
int SimProcess::Stop(std::chrono::milliseconds deadline) {
    if (pid_ <= 0)
        return exitCode_ >= 0 ? exitCode_ : -1;
    if (!Running())
        return exitCode_;
    kill(pid_, SIGTERM);
    if (!WaitForExit(deadline)) {
        kill(pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this wait may block. If reaping fails, `pid_` is still
        // cleared and the exit code stays -1.
        if (waitpid(pid_, &status, 0) == pid_)
            Reap(status);
        else
            pid_ = -1;
    }
    return exitCode_;
}

// Reads the whole file anew on each call. A log not yet created gives an empty text.
std::string SimProcess::ReadLog() const {
    if (logPath_.empty())
        return "";
    std::ifstream file(logPath_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Searches from the start of the log, so text written before the call also counts. The search
// precedes the time check, so even a zero deadline looks once.
bool SimProcess::WaitForLog(const std::string &text, std::chrono::milliseconds deadline) const {
    auto end = Clock::now() + deadline;
    for (;;) {
        if (ReadLog().find(text) != std::string::npos)
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
