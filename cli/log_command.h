// qvprog log: a job's production log as a report.
#pragma once
#include <string>
#include <vector>

struct CommandEntry;

// qvprog log JOB, or qvprog log --log WHERE --job NAME.
int RunLogCommand(const CommandEntry &command, const std::vector<std::string> &args);
