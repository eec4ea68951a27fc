// The help that the Help menu opens: the user guide in a window of its own.
#pragma once
#include <windows.h>

enum class HelpTopic { Contents, HowTo };

// Shows the user guide owned by `owner`, at its beginning or at the part on using the help.
void ShowHelp(HWND owner, HelpTopic topic);
// Closes the guide if it is open; the main window calls it when it goes away.
void QuitHelp();
