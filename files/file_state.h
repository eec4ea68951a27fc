// State of the data-file side that outlives one load or save.
#pragma once
#include <atomic>
#include <string>

// The folder the file dialogs start in; stored as `folder_name` (at most 259 characters).
extern std::string WorkFolder;
// Full path (UTF-8) and displayed name (code page 932) of the data file last opened or saved;
// empty when none.
extern std::string CurrentFilePath;
extern std::string CurrentFileTitle;
// Asks New and Open to offer saving first; a file worker sets it too, so it is atomic.
extern std::atomic<int> UnsavedChanges;
