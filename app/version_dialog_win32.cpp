// The version dialog IDD_DISPVERSION: program version, model, firmware, port and speed.
#include "app/version_dialog_win32.h"

#include "app/version_dialog.h"
#include "app/version_dialog_ids.h"
#include "platform/win32/text_codec.h"

namespace {
// Shows the modal version dialog and fills its fields once, as it opens. RunVersionDialog gives
// control to VersionDialogProc, which takes the texts from VersionDialogValues and sets them
// through this helper, so a later change of the link's state shows only when the dialog is opened
// again.
void SetField(HWND dialog, int id, const std::string &text) {
    SetDlgItemTextW(dialog, id, Cp932ToWide(text).c_str());
}

INT_PTR CALLBACK VersionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        VersionDialogTexts t = VersionDialogValues();
        SetField(dialog, IDC_VERSION_PROGRAM, t.program);
        SetField(dialog, IDC_VERSION_MODEL, t.model);
        SetField(dialog, IDC_VERSION_FIRMWARE, t.firmware);
        SetField(dialog, IDC_VERSION_PORT, t.port);
        return TRUE;
    }
    case WM_COMMAND:
        // Esc and the close box arrive as IDCANCEL, so they end the dialog as the button does.
        if (LOWORD(wParam) == IDC_VERSION_OK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
} // namespace

void RunVersionDialog(HWND mainWindow) {
    DialogBoxParamW(GetModuleHandleW(nullptr), L"IDD_DISPVERSION", mainWindow, VersionDialogProc,
                    0);
}
