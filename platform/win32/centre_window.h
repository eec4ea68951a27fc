// Opening a window centred on the screen, as the progress window and the range dialog do.
#pragma once
#include <windows.h>

// Centres `window` on the screen by the rule of CentredWindowPosition, keeping its size.
void CentreOnScreen(HWND window);
