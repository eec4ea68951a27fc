// The user interface seam as the real Win32 calls make it.
#pragma once

// Installs the Win32 user interface as Ui().
void InstallWin32UserInterface();
