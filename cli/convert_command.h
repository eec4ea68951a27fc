// qvprog convert: a data file loaded into the image and saved in another format, through the
// same readers and writers as the program's Open and Save.
#pragma once
#include <string>
#include <vector>

struct CommandEntry;

// Runs the command on args[1..] (args[0] is "convert"); the process's exit code.
int RunConvertCommand(const CommandEntry &command, const std::vector<std::string> &args);
