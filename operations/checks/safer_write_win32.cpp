// The safer write's menu items and its difference list window DIFFERENCES.
#include "operations/checks/safer_write_win32.h"

#include <string>

#include "operations/checks/safer_write.h"
#include "operations/checks/safer_write_ids.h"
#include "platform/win32/text_codec.h"
#include "resources/resource_ids.h"

namespace {
// The edit control wants CR LF between lines.
std::wstring WithCrLf(const std::string &text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return Cp932ToWide(crlf);
}

INT_PTR CALLBACK DifferenceListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, IDC_DIFFERENCE_LIST);
        // Fixed pitch, so that the columns line up.
        SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)),
                     FALSE);
        SetWindowTextW(list, WithCrLf(*reinterpret_cast<const std::string *>(lParam)).c_str());
        SetFocus(GetDlgItem(dialog, IDC_DIFFERENCE_OK));
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_DIFFERENCE_OK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Runs on the worker's thread after the operation's finish, owned by the main window as the
// workers' boxes are.
void ShowDifferenceList(WindowRef owner, const std::string &text) {
    DialogBoxParamW(GetModuleHandleW(nullptr), L"DIFFERENCES", static_cast<HWND>(owner),
                    DifferenceListProc, reinterpret_cast<LPARAM>(&text));
}
} // namespace

void InstallDifferenceListWindow() {
    SetDifferenceListShower(ShowDifferenceList);
}

void ShowSaferWriteChecks(HWND mainWindow) {
    HMENU menu = GetMenu(mainWindow);
    CheckMenuItem(menu, IDM_CHECK_BEFORE_WRITE,
                  MF_BYCOMMAND | (CheckChipBeforeWrite ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_LIST_DIFFERENCES,
                  MF_BYCOMMAND | (ListEveryDifference ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleSaferWriteSetting(HWND mainWindow, int commandId) {
    if (commandId == IDM_CHECK_BEFORE_WRITE)
        CheckChipBeforeWrite = !CheckChipBeforeWrite;
    else if (commandId == IDM_LIST_DIFFERENCES)
        ListEveryDifference = !ListEveryDifference;
    ShowSaferWriteChecks(mainWindow);
}
