// The work folder of the file dialogs.
#include "files/file_state.h"

std::string WorkFolder;
