// The options of qvprog job new and qvprog run, for the command table.
#pragma once
#include "cli/command_table.h"

extern const OptionGroup JobNewOptions;
extern const OptionGroup JobRunOptions;
