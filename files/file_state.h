// State of the data-file side that outlives one load or save: fields of Files (files_state.h).
#pragma once
#include <atomic>
#include <string>

#include "files/files_state.h"

inline std::string &WorkFolder = Files.WorkFolder;
inline std::string &CurrentFilePath = Files.CurrentFilePath;
inline std::string &CurrentFileTitle = Files.CurrentFileTitle;
inline std::atomic<int> &UnsavedChanges = Files.UnsavedChanges;
