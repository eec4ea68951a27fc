// The thread keyboard hook behind the CAPS indicator of the status bar.
#pragma once

// 1 while CAPS LOCK is on, as the hook has followed it.
extern int CapsState;

// Installs and removes the hook on the GUI thread.
void InstallKeyboardHook();
void RemoveKeyboardHook();
