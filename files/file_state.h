// State of the data-file side that outlives one load or save.
#pragma once
#include <string>

// The folder the file dialogs start in; stored as `folder_name` (at most 259 characters).
extern std::string WorkFolder;
