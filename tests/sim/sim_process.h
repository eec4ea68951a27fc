// Starts and stops the programmer simulator qvsim for native tests, so that a test can talk to a
// simulated Quorvel over a pseudo-terminal as the program does over a COM port.
//
// Link the CMake target `qvsim_testlib`; it makes sure qvsim is built and knows where it is.
//
//     SimProcess sim;
//     ASSERT_TRUE(sim.Start({"--model", "22", "--speed", "19200"}, SimTempPath("wire.log")))
//         << sim.Error();
//     int fd = open(sim.TerminalPath().c_str(), O_RDWR | O_NOCTTY);
//     ...                                   // talk to the programmer
//     EXPECT_TRUE(sim.WaitForLog("CMD ON", std::chrono::seconds(2)));
//     sim.Stop();                           // or let the destructor stop it
//
// Nothing here sleeps for a fixed time: Start waits for qvsim's first output line (the terminal
// path) up to a deadline, Stop sends SIGTERM and waits for the exit up to a deadline (then
// SIGKILL), WaitForLog polls the wire log until a text shows up or the deadline passes. If the
// test program dies, the kernel sends qvsim SIGTERM (parent-death signal). qvsim's options and
// the wire log format are described in sim/README.md.
#pragma once
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// The qvsim program: $QVSIM when set, else the one this build made.
std::string QvsimPath();

// A path for a scratch file (a log, a chip image) in a fresh private directory of this test
// program under $TMPDIR (or /tmp), removed when the program ends.
std::string SimTempPath(const std::string &name);

class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;
    // Stops the simulator if it still runs.
    ~SimProcess();

    // Starts qvsim with `args` (plus "--log <logPath>" when logPath is not empty) and waits up
    // to `deadline` for the terminal path. True on success; false with Error() set, and then no
    // process is left behind. A started simulator must be stopped before Start is called again.
    bool Start(const std::vector<std::string> &args, const std::string &logPath = "",
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

    // SIGTERM, then waits up to `deadline` for the exit (SIGKILL after it) and reaps the
    // process. Returns its exit code (128 + signal number when a signal ended it), or -1 when
    // nothing was running. Safe to call more than once.
    int Stop(std::chrono::milliseconds deadline = std::chrono::seconds(5));

    // Whether the process still runs; reaps it when it has ended (see ExitCode()).
    bool Running();
    // Waits up to `deadline` for the process to end by itself (as after --unplug-after).
    bool WaitForExit(std::chrono::milliseconds deadline);

    pid_t Pid() const { return pid_; }
    // The pseudo-terminal's path (for example /dev/pts/3), printed by qvsim on its first line.
    const std::string &TerminalPath() const { return terminalPath_; }
    const std::string &LogPath() const { return logPath_; }
    // Exit code of the ended process as Stop returns it; -1 while it runs or before a start.
    int ExitCode() const { return exitCode_; }
    const std::string &Error() const { return error_; }

    // The wire log's text so far (empty without a log).
    std::string ReadLog() const;
    // Waits until the wire log contains `text`, up to `deadline`.
    bool WaitForLog(const std::string &text, std::chrono::milliseconds deadline) const;

private:
    void Reap(int status);

    pid_t pid_ = -1;
    std::string terminalPath_;
    std::string logPath_;
    std::string error_;
    int exitCode_ = -1;
};
