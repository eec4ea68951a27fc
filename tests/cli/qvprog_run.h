// Runs the built qvprog as a script does: standard input from /dev/null, standard output and
// standard error read apart, the exit code as the shell sees it.
#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

struct Outcome {
    int code = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Runs qvprog with `arguments`, standard input from /dev/null, the outputs apart. With
// `limitSeconds`, a qvprog still running then is killed (the code is then 137).
inline Outcome Qvprog(const std::string &arguments, int limitSeconds = 0) {
    std::string errPath = SimTempPath("qvprog.err");
    std::string limit =
        limitSeconds > 0 ? "timeout -s KILL " + std::to_string(limitSeconds) + " " : "";
    std::string command =
        limit + std::string(QVPROG_PATH) + " " + arguments + " </dev/null 2>" + errPath;
    Outcome run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadWholeFile(errPath);
    return run;
}
