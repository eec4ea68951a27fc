// The progress window: created from MODELESS, centred, closed only by its private message.
#include "operations/frame/progress_window_win32.h"

#include "platform/win32/centre_window.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

HWND ProgressWindowHandle = nullptr;

INT_PTR CALLBACK ProgressWindowProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CentreOnScreen(dialog);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(dialog, &paint);
        EndPaint(dialog, &paint);
        return FALSE;
    }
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
    ProgressWindowHandle =
        CreateDialogParamW(GetModuleHandleW(nullptr), L"MODELESS", owner, ProgressWindowProc, 0);
    SetDlgItemTextW(ProgressWindowHandle, IDC_PROGRESS_TEXT, Cp932ToWide(text).c_str());
    return ProgressWindowHandle;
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
