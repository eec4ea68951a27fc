// The option dialog IDD_OPTION_DIALOG: connection retry, Quorvel-11 mode and word byte order.
#include "app/option_dialog_win32.h"

#include "app/option_dialog.h"
#include "app/option_dialog_ids.h"
#include "devices/device_setup.h"
#include "link/link_state.h"

namespace {
void EnableControl(HWND dialog, int id, bool enable) {
    EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void InitOptionDialog(HWND dialog) {
    OptionDialogControls c = OptionDialogOpening();
    if (c.byteOrderEnabled) {
        CheckDlgButton(dialog, c.evenHigh ? IDC_OPTION_EVENHIGH : IDC_OPTION_EVENLOW, BST_CHECKED);
    } else {
        EnableControl(dialog, IDC_OPTION_EVENLOW, false);
        EnableControl(dialog, IDC_OPTION_EVENHIGH, false);
        EnableControl(dialog, IDC_OPTION_WORD_LABEL, false);
    }
    if (!c.connectEnabled)
        EnableControl(dialog, IDC_OPTION_CONFIRM, false);
    if (c.modeEnabled) {
        CheckDlgButton(dialog, c.hiSpeed ? IDC_OPTION_HISPEED : IDC_OPTION_NORMAL, BST_CHECKED);
    } else {
        EnableControl(dialog, IDC_OPTION_NORMAL, false);
        EnableControl(dialog, IDC_OPTION_HISPEED, false);
        EnableControl(dialog, IDC_OPTION_MODE_LABEL, false);
    }
}

// A disabled pair counts as neither checked, so OK keeps the value it stands for.
bool CheckedAndEnabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) && Checked(dialog, id);
}

INT_PTR CALLBACK OptionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitOptionDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OPTION_CONFIRM:
            if (ConfirmConnectionFromOptions(dialog)) {
                EnableControl(dialog, IDC_OPTION_CONFIRM, false);
                RestoreDeviceSelection(dialog);
                // A programmer that fell silent during the restore leaves the link to be made
                // again.
                if (!LinkConfirmed)
                    EnableControl(dialog, IDC_OPTION_CONFIRM, true);
            }
            return TRUE;
        case IDC_OPTION_OK: {
            OptionDialogChoice choice;
            choice.evenLow = CheckedAndEnabled(dialog, IDC_OPTION_EVENLOW);
            choice.evenHigh = CheckedAndEnabled(dialog, IDC_OPTION_EVENHIGH);
            choice.normal = CheckedAndEnabled(dialog, IDC_OPTION_NORMAL);
            choice.hiSpeed = CheckedAndEnabled(dialog, IDC_OPTION_HISPEED);
            ApplyOptionDialog(dialog, choice);
            EndDialog(dialog, 0);
            return TRUE;
        }
        case IDC_OPTION_CANCEL:
        case IDCANCEL: // Esc cancels as the Cancel button does
            EndDialog(dialog, 0);
            return TRUE;
        }
        // IDOK is the "Normal  Mode" button's own identifier: clicking it only checks it.
        break;
    }
    return FALSE;
}
} // namespace

void RunOptionDialog(HWND mainWindow) {
    DialogBoxParamW(GetModuleHandleW(nullptr), L"IDD_OPTION_DIALOG", mainWindow, OptionDialogProc,
                    0);
}
