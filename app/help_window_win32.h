// The help that the Help menu opens: the user guide in a window of its own.
#pragma once
#include <windows.h>

enum class HelpTopic { Contents, HowTo };

// The help window's class and its two children: the contents list and the guide's text.
inline constexpr const wchar_t *HelpClassName = L"QuorvelHelp";
inline constexpr int HelpContentsId = 3101;
inline constexpr int HelpTextId = 3102;

// Shows the user guide owned by `owner`, at its beginning or at the part on using the help.
void ShowHelp(HWND owner, HelpTopic topic);
// Esc pressed anywhere in the help window closes it: true when `message` was that key and has
// been used (the message loop then passes it on no further).
bool HelpTakesKey(const MSG &message);
// Closes the guide if it is open; the main window calls it when it goes away.
void QuitHelp();
