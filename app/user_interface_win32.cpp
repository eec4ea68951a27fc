// Message boxes, progress texts, status bar and mutex for the logic, made with the real Win32
// calls.
#include "app/user_interface_win32.h"

#include <windows.h>

#include "app/status_bar_win32.h"
#include "operations/frame/progress_window_win32.h"
#include "operations/frame/worker_win32.h"
#include "platform/ui.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
class Win32UserInterface final : public UserInterface {
public:
    int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                       unsigned style) override {
        return ::MessageBoxW(static_cast<HWND>(owner), Cp932ToWide(text).c_str(),
                             Cp932ToWide(caption).c_str(), style);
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
        PostMessageW(ProgressWindowHandle, WM_PROGRESS_AMOUNT, static_cast<WPARAM>(done),
                     static_cast<LPARAM>(total));
    }
    void CloseProgress() override { PostMessageW(ProgressWindowHandle, WM_CLOSE_PROGRESS, 0, 0); }
    void RequestRepaint(WindowRef window) override {
        InvalidateRect(static_cast<HWND>(window), nullptr, TRUE);
    }
    void EnableWindow(WindowRef window, bool enable) override {
        ::EnableWindow(static_cast<HWND>(window), enable ? TRUE : FALSE);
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
    SetUi(&win32Ui);
}
