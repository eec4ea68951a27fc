// The COMMPORT dialog: asks which COM port the programmer hangs on when there is no settings file.
#include "link/commport_dialog_win32.h"

#include <windows.h>

#include "link/commport_choice.h"
#include "link/commport_ids.h"
#include "link/connection.h"
#include "platform/port.h"
#include "platform/win32/text_codec.h"

namespace {
INT_PTR CALLBACK CommPortDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const std::string &name = *reinterpret_cast<std::string *>(lParam);
        const HWND list = GetDlgItem(dialog, IDC_COMMPORT_NAME);
        for (const std::string &port : PresentSerialPorts())
            SendMessageW(list, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Cp932ToWide(port).c_str()));
        const int choice = CommPortOpeningChoice(name);
        if (choice == IDC_COMMPORT_OTHER)
            SetWindowTextW(list, Cp932ToWide(name).c_str());
        CheckRadioButton(dialog, IDC_COMMPORT_COM1, IDC_COMMPORT_OTHER, choice);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_COMMPORT_NAME:
            // Picking or typing a port chooses the other port.
            if (HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == CBN_EDITCHANGE)
                CheckRadioButton(dialog, IDC_COMMPORT_COM1, IDC_COMMPORT_OTHER, IDC_COMMPORT_OTHER);
            return TRUE;
        case IDC_COMMPORT_OK: {
            auto *name = reinterpret_cast<std::string *>(GetWindowLongPtrW(dialog, DWLP_USER));
            std::string chosen;
            for (int id = IDC_COMMPORT_COM1; id <= IDC_COMMPORT_COM6; ++id)
                if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
                    chosen = CommPortNameFor(id);
            if (IsDlgButtonChecked(dialog, IDC_COMMPORT_OTHER) == BST_CHECKED) {
                const HWND list = GetDlgItem(dialog, IDC_COMMPORT_NAME);
                // The edit field shows a picked port as well as a typed one.
                wchar_t typed[260] = {};
                GetWindowTextW(list, typed, 260);
                chosen = TypedPortName(WideToCp932(typed));
                if (chosen.empty()) {
                    // Nothing to open: the user is asked again rather than left without a port.
                    MessageBeep(MB_ICONWARNING);
                    SetFocus(list);
                    return TRUE;
                }
            }
            *name = chosen;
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
