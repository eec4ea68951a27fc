// qvprog's production job commands: job (new, show, seal, new-log, adopt-log) and run.
#pragma once
#include <string>
#include <vector>

struct CommandEntry;

// A file as a job names it: from the job file's folder, where it lies below it.
std::string PathFromJob(const std::string &jobPath, const std::string &file);

// qvprog job new JOB ..., job show JOB, job seal JOB, job new-log JOB and job adopt-log JOB.
int RunJobCommand(const CommandEntry &command, const std::vector<std::string> &args);
// qvprog run JOB: every chip of a job through the programmers.
int RunJobRun(const CommandEntry &command, const std::vector<std::string> &args);
