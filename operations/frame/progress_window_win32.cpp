// The progress window: created from MODELESS, centred, closed only by its private message. Beside
// its two texts it shows the share done as a bar and the time left, from the amounts the worker
// posts, and for a device operation a Cancel button (and Esc) that asks the worker to stop.
#include "operations/frame/progress_window_win32.h"

#include <commctrl.h>

#include "operations/frame/cancel_request.h"
#include "operations/frame/time_left.h"
#include "platform/win32/centre_window.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

HWND ProgressWindowHandle = nullptr;

namespace {
// The bar's steps: finer than its width in pixels, coarse enough for its 16-bit range.
constexpr int BarSteps = 1000;

TimeLeftEstimate Estimate;
// What the bar and the time left show now: each is set again only when it changes, so that a
// stream of amounts costs the window thread next to nothing.
int BarShown = -1;
std::string TimeShown;

double Seconds() {
    return static_cast<double>(GetTickCount64()) / 1000.0;
}

void ShowAmount(HWND dialog, uint64_t done, uint64_t total) {
    if (total == 0 || done > total)
        return;
    const int position = static_cast<int>(done * BarSteps / total);
    if (position != BarShown) {
        BarShown = position;
        SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    }
    Estimate.Note(done, total, Seconds());
    if (CancelRequested())
        return;
    const std::optional<double> left = Estimate.SecondsLeft();
    const std::string text = left ? TimeLeftText(*left) : "";
    if (text != TimeShown) {
        TimeShown = text;
        SetDlgItemTextW(dialog, IDC_PROGRESS_TIME, Cp932ToWide(text).c_str());
    }
}

void Cancel(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDC_PROGRESS_CANCEL);
    // Only a device operation shows the button; a file load or an erase cannot be stopped.
    if (!IsWindowVisible(button) || !IsWindowEnabled(button))
        return;
    RequestCancel();
    EnableWindow(button, FALSE);
    SetDlgItemTextW(dialog, IDC_PROGRESS_TIME, L"Cancelling...");
}
} // namespace

INT_PTR CALLBACK ProgressWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        CentreOnScreen(dialog);
        SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, BarSteps));
        Estimate = TimeLeftEstimate{};
        BarShown = -1;
        TimeShown.clear();
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(dialog, &paint);
        EndPaint(dialog, &paint);
        return FALSE;
    }
    case WM_PROGRESS_AMOUNT:
        ShowAmount(dialog, static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDC_PROGRESS_CANCEL)
            Cancel(dialog);
        return TRUE;
    case WM_CLOSE_PROGRESS:
        // Nothing looks at a closed progress window again, so it is released at once.
        DestroyWindow(dialog);
        if (ProgressWindowHandle == dialog)
            ProgressWindowHandle = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

HWND OpenProgressWindow(HWND owner, const std::string &text) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    ProgressWindowHandle =
        CreateDialogParamW(GetModuleHandleW(nullptr), L"MODELESS", owner, ProgressWindowProc, 0);
    SetDlgItemTextW(ProgressWindowHandle, IDC_PROGRESS_TEXT, Cp932ToWide(text).c_str());
    return ProgressWindowHandle;
}

void OfferProgressCancel() {
    HWND button = GetDlgItem(ProgressWindowHandle, IDC_PROGRESS_CANCEL);
    if (button == nullptr)
        return;
    // Shown without taking the focus: the window's own activation is left as it was, and Esc
    // reaches it whenever it is the active window.
    ShowWindow(button, SW_SHOWNA);
}

void ShowProgress(HWND owner, const std::string &text, int open) {
    if (open) {
        OpenProgressWindow(owner, text);
        EnableWindow(owner, FALSE);
    } else {
        PostMessageW(ProgressWindowHandle, WM_CLOSE_PROGRESS, 0, 0);
        EnableWindow(owner, TRUE);
    }
}
