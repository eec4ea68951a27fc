// The COMMPORT dialog: asks which COM port the programmer hangs on when there is no settings file.
#include "link/commport_dialog_win32.h"

#include <windows.h>

#include "link/commport_choice.h"
#include "link/commport_ids.h"
#include "link/connection.h"

namespace {
INT_PTR CALLBACK CommPortDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const std::string &name = *reinterpret_cast<std::string *>(lParam);
        CheckRadioButton(dialog, IDC_COMMPORT_COM1, IDC_COMMPORT_COM6, CommPortButtonFor(name));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_COMMPORT_OK: {
            auto *name = reinterpret_cast<std::string *>(GetWindowLongPtrW(dialog, DWLP_USER));
            for (int id = IDC_COMMPORT_COM1; id <= IDC_COMMPORT_COM6; ++id)
                if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
                    *name = CommPortNameFor(id);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDC_COMMPORT_CANCEL:
        case IDCANCEL: // the close box and Esc cancel as the Cancel button does
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int RunCommPortDialog(WindowRef owner, std::string &portName) {
    std::string name = portName;
    INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), L"COMMPORT", static_cast<HWND>(owner),
                        CommPortDialogProc, reinterpret_cast<LPARAM>(&name));
    if (result != 1)
        return 0;
    portName = name;
    return 1;
}
} // namespace

// The program asks with this dialog; the portable core knows it only as the port chooser.
void InstallCommPortDialog() {
    SetPortChooser(RunCommPortDialog);
}
