// Copies of this program run side by side, each with its standard output collected: how a gang
// runs one process per programmer. A POSIX and a Win32 implementation.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// How one copy ended.
struct SelfCopyEnd {
    std::size_t index = 0; // which of the argument lists it was started with
    bool started = false;  // false: it could not be started, and `output` says why
    // true: it wrote nothing for the silence limit and was ended here; `exit` then means nothing
    bool stopped = false;
    int exit = 0;       // its exit code (128 + the signal's number when a signal ended it)
    std::string output; // everything it wrote to standard output
};

// Starts this program once for each of `argLists` (the arguments after the program's name), each
// with its standard output into a pipe of its own and standard input and error shared with this
// process, and calls `ended` once for each copy in this thread: at once for a copy that could not
// be started, and for the others as each ends (its output closed and its exit code known). A copy
// that writes nothing for `silenceLimitMs` is taken for stuck: it is ended (killed) and reported
// as stopped, and the others go on. The copies do not outlive this process. Returns when every
// copy has been reported.
// `handed`, when not empty, is given to every copy through a pipe of its own (on POSIX on file
// descriptor kHandedTextFd; on Windows an inherited handle the copy's environment names), where
// ReadHandedText reads it: unlike the command line, which any user of the
// machine can read (ps, /proc/PID/cmdline), and the environment, which the same user's every
// process can, the pipe is seen by that copy only.
void RunSelfCopies(const std::vector<std::vector<std::string>> &argLists, long silenceLimitMs,
                   const std::function<void(const SelfCopyEnd &)> &ended,
                   const std::string &handed = "");

// In a copy: the text its parent handed it, read to its end within a few seconds; false when
// there is none.
bool ReadHandedText(std::string &text);
constexpr int kHandedTextFd = 3;
