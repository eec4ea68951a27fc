// Texts of the main window that are pure formatting: the title and the save prompt.
#pragma once
#include <string>

// "Quorvel for Win32 - " followed by the file title, or "Nothing" when there is none.
std::string MainWindowTitle(const std::string &fileTitle);
// "Save current changes in <file title or Nothing>?"
std::string SavePromptText(const std::string &fileTitle);
// The tooltip of a toolbar button's command, or nullptr for a command without one.
const char *ToolbarTooltip(int commandId);
