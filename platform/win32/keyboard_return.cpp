// Giving the keyboard back after a box or a worker.
#include "platform/win32/keyboard_return.h"

namespace {
bool Ours(HWND window) {
    DWORD process = 0;
    // GetWindowThreadProcessId returns 0 for a handle that no longer names a window, so a closed
    // box counts as not ours.
    return window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

bool TakesKeys(HWND window) {
    return Ours(window) && IsWindowVisible(window) && IsWindowEnabled(window);
}
} // namespace

void ReturnKeyboardTo(HWND window) {
    HWND foreground = GetForegroundWindow();
    if (foreground && !Ours(foreground))
        return;
    // TakesKeys(nullptr) is false, so having no foreground window leads on to `window`.
    if (TakesKeys(foreground) || !TakesKeys(window))
        return;
    SetForegroundWindow(window);
}
