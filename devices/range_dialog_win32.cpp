// The operation range dialog MODE_SET: moves texts between its controls and the range logic.
#include "devices/range_dialog_win32.h"

#include <windows.h>

#include "devices/range_dialog.h"
#include "devices/range_dialog_ids.h"
#include "platform/win32/centre_window.h"
#include "platform/win32/text_codec.h"

namespace {
// The range logic works in code page 932 bytes, while the controls are written and read as UTF-16.
void SetField(HWND dialog, int id, const std::string &text) {
    SetDlgItemTextW(dialog, id, Cp932ToWide(text).c_str());
}

// The field's text as a 127-unit buffer holds it.
std::string FieldText(HWND dialog, int id) {
    wchar_t text[RangeFieldLimit] = {};
    // The count includes the terminator, so at most 126 characters arrive. An empty field leaves
    // the zero-filled buffer as an empty string.
    GetDlgItemTextW(dialog, id, text, RangeFieldLimit);
    return WideToCp932(text);
}

int CheckedMode(HWND dialog) {
    // Relies on the ALL, ODD and EVEN identifiers being consecutive (1203 to 1205) in mode order;
    // CheckRadioButton below does too.
    for (int mode = 0; mode < 3; ++mode)
        if (IsDlgButtonChecked(dialog, IDC_RANGE_ALL + mode) == BST_CHECKED)
            return mode;
    return -1;
}

INT_PTR CALLBACK RangeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // lParam carries the operation kind given to DialogBoxParamW. This call comes first
        // because it settles the values shown and takes the snapshot that OK later compares with.
        RangeDialogView view = OpenRangeDialog(static_cast<int>(lParam));
        CentreOnScreen(dialog);
        SetField(dialog, IDC_RANGE_DEVICE_START, view.deviceStart);
        SetField(dialog, IDC_RANGE_DEVICE_END, view.deviceEnd);
        SetField(dialog, IDC_RANGE_BUFFER_START, view.bufferStart);
        CheckRadioButton(dialog, IDC_RANGE_ALL, IDC_RANGE_EVEN, IDC_RANGE_ALL + view.rangeMode);
        SetWindowTextW(dialog, Cp932ToWide(view.title).c_str());
        SetFocus(dialog);
        // FALSE keeps the dialog manager from moving the focus to its default control, so the
        // SetFocus above stands.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_RANGE_OK: {
            RangeEntry entry;
            entry.deviceStart = FieldText(dialog, IDC_RANGE_DEVICE_START);
            entry.deviceEnd = FieldText(dialog, IDC_RANGE_DEVICE_END);
            entry.bufferStart = FieldText(dialog, IDC_RANGE_BUFFER_START);
            entry.checkedMode = CheckedMode(dialog);
            // On 0 the dialog stays open with the user's texts untouched, ready to be corrected.
            if (RangeDialogOk(dialog, entry))
                EndDialog(dialog, 1);
            return TRUE;
        }
        // The close box and Esc cancel as the Cancel button does.
        case IDC_RANGE_CANCEL:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
} // namespace

int RunRangeDialog(WindowRef mainWindow, int operationKind) {
    // Comparing with 1 turns a dialog that could not be created (-1) into the same 0 as a cancel,
    // so callers go on only with a confirmed range.
    return DialogBoxParamW(GetModuleHandleW(nullptr), L"MODE_SET", static_cast<HWND>(mainWindow),
                           RangeDialogProc, static_cast<LPARAM>(operationKind)) == 1
               ? 1
               : 0;
}
