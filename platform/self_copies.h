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
void RunSelfCopies(const std::vector<std::vector<std::string>> &argLists, long silenceLimitMs,
                   const std::function<void(const SelfCopyEnd &)> &ended);
