// Screen centring of a window by the portable rule.
#include "platform/win32/centre_window.h"

#include "platform/window_centring.h"

void CentreOnScreen(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    WindowPosition at =
        CentredWindowPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), w, h);
    MoveWindow(window, at.x, at.y, w, h, FALSE);
}
