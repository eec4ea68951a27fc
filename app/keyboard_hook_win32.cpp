// The thread keyboard hook that keeps the CAPS indicator in step with the CAPS LOCK key.
#include "app/keyboard_hook_win32.h"

#include <windows.h>

#include "app/status_bar_win32.h"

int CapsState = 0;

namespace {
HHOOK KeyboardHook = nullptr;

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM key, LPARAM keyData) {
    // Bit 31 clear: a key going down (auto-repeat included), as the indicator has always counted.
    if (code == HC_ACTION && key == VK_CAPITAL &&
        (static_cast<DWORD>(keyData) & 0x80000000u) == 0) {
        CapsState = !CapsState;
        SetStatusPart(2, CapsState ? "CAPS" : "    ");
    }
    return CallNextHookEx(KeyboardHook, code, key, keyData);
}
} // namespace

void InstallKeyboardHook() {
    KeyboardHook = SetWindowsHookExW(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
}

void RemoveKeyboardHook() {
    if (KeyboardHook)
        UnhookWindowsHookEx(KeyboardHook);
    KeyboardHook = nullptr;
}
