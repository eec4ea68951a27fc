// qvprog's production job commands: job (new, show) and run.
#pragma once
#include <string>
#include <vector>

struct CommandEntry;

// qvprog job new JOB ... and qvprog job show JOB.
int RunJobCommand(const CommandEntry &command, const std::vector<std::string> &args);
// qvprog run JOB: every chip of a job through the programmers.
int RunJobRun(const CommandEntry &command, const std::vector<std::string> &args);
