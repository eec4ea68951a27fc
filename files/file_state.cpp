// The work folder of the file dialogs, the current data file and whether the image is saved in it.
#include "files/file_state.h"

std::string WorkFolder;
std::string CurrentFilePath;
std::string CurrentFileTitle;
std::atomic<int> UnsavedChanges{0};
