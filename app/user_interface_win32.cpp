// Message boxes, progress texts, status bar and mutex for the logic, made with the real Win32
// calls.
#include "app/user_interface_win32.h"

#include <windows.h>

#include "app/status_bar_win32.h"
#include "operations/frame/progress_window_win32.h"
#include "operations/frame/worker_win32.h"
#include "platform/ui.h"
#include "platform/win32/keyboard_return.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
// The thread that runs the windows; workers show their boxes from threads of their own.
DWORD GuiThread = 0;

class Win32UserInterface final : public UserInterface {
public:
    int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                       unsigned style) override {
        HWND ownerWindow = static_cast<HWND>(owner);
        // Active at once, so that Enter and Esc answer it; one without an owner holds every
        // window of its thread meanwhile, so that nothing under it is clicked twice.
        UINT flags = style | MB_SETFOREGROUND | (ownerWindow ? 0 : MB_TASKMODAL);
        bool onGuiThread = GetCurrentThreadId() == GuiThread;
        HWND focus = onGuiThread ? GetFocus() : nullptr;
        HWND active = onGuiThread ? GetActiveWindow() : nullptr;
        int answer = ::MessageBoxW(ownerWindow, Cp932ToWide(text).c_str(),
                                   Cp932ToWide(caption).c_str(), flags);
        // The window that had the keys has them again (a dialog, the view, the main window).
        if (onGuiThread && GetActiveWindow() == nullptr) {
            HWND root = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
            ReturnKeyboardTo(root ? root : active ? active : ownerWindow);
            if (root && GetActiveWindow() == root && IsWindow(focus))
                SetFocus(focus);
        }
        return answer;
    }
    void SetProgressText(const std::string &text) override {
        SetDlgItemTextW(ProgressWindowHandle, IDC_PROGRESS_TEXT, Cp932ToWide(text).c_str());
        // Work on the GUI thread (Clear's wait for the programmer) serves no messages until it
        // ends; paint the new text now so that it is seen meanwhile.
        if (GetWindowThreadProcessId(ProgressWindowHandle, nullptr) == GetCurrentThreadId())
            UpdateWindow(ProgressWindowHandle);
    }
    void SetProgressSecondLine(const std::string &text) override {
        SetDlgItemTextW(ProgressWindowHandle, IDC_PROGRESS_LINE2, Cp932ToWide(text).c_str());
    }
    void SetProgressAmount(uint64_t done, uint64_t total) override {
        // A post for each two hundredth of the range at most (and the end): the window thread
        // is never flooded, and the bar and the time left still move smoothly.
        const uint64_t step = total > 0 ? done * 200 / total : 0;
        if (total == lastTotal_ && step == lastStep_ && done != total)
            return;
        lastTotal_ = total;
        lastStep_ = step;
        if (ProgressWindowHandle == nullptr)
            return;
        PostMessageW(ProgressWindowHandle, WM_PROGRESS_AMOUNT, static_cast<WPARAM>(done),
                     static_cast<LPARAM>(total));
    }
    void CloseProgress() override {
        // Sent, not posted: the window is gone before the main window is enabled again, whatever
        // amounts still wait in the window thread's queue. Bounded, and posted after all should
        // the window thread not answer.
        HWND progress = ProgressWindowHandle;
        if (progress == nullptr)
            return;
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(progress, WM_CLOSE_PROGRESS, 0, 0, SMTO_NORMAL, 5000, &ignored))
            PostMessageW(progress, WM_CLOSE_PROGRESS, 0, 0);
    }
    void RequestRepaint(WindowRef window) override {
        InvalidateRect(static_cast<HWND>(window), nullptr, TRUE);
    }
    void EnableWindow(WindowRef window, bool enable) override {
        ::EnableWindow(static_cast<HWND>(window), enable ? TRUE : FALSE);
        // The end of an operation or a transfer: its result box, if any, has been answered.
        if (enable)
            ReturnKeyboardTo(static_cast<HWND>(window));
    }
    void Beep() override { MessageBeep(0); }
    void SetStatusText(int part, const std::string &text) override { SetStatusPart(part, text); }
    void LockOperation() override { WaitForSingleObject(OperationMutex, INFINITE); }
    void UnlockOperation() override { ReleaseMutex(OperationMutex); }

private:
    uint64_t lastTotal_ = 0;
    uint64_t lastStep_ = 0;
};

Win32UserInterface win32Ui;
} // namespace

void InstallWin32UserInterface() {
    GuiThread = GetCurrentThreadId();
    SetUi(&win32Ui);
}
