// The checksum dialog CHECKSUM: the range fields, the three values and the copy to the clipboard.
#include "buffer/checksum_dialog_win32.h"

#include <string>

#include "buffer/checksum_dialog.h"
#include "buffer/checksum_dialog_ids.h"
#include "buffer/edit_commands.h"
#include "link/message_table.h"
#include "platform/win32/text_codec.h"

namespace {
void SetField(HWND dialog, int id, const std::string &text) {
    SetDlgItemTextW(dialog, id, Cp932ToWide(text).c_str());
}

std::string FieldText(HWND dialog, int id) {
    // Zeroed, so an empty field reads as an empty string. The count of 127 includes the
    // terminator, which leaves room for 126 characters.
    wchar_t wide[128] = {};
    GetDlgItemTextW(dialog, id, wide, 127);
    return WideToCp932(wide);
}

// Reads the image on the calling thread, so the dialog does not react until all three values are
// done. Calculate checks the range first; the opening range is taken as the caller of
// RunChecksumDialog gave it.
void ShowValues(HWND dialog, uint32_t first, uint32_t last) {
    const ChecksumFieldTexts texts = ChecksumFields(first, last);
    SetField(dialog, IDC_CHECKSUM_SUM16, texts.sum16);
    SetField(dialog, IDC_CHECKSUM_CRC32, texts.crc32);
    SetField(dialog, IDC_CHECKSUM_SHA256, texts.sha256);
}

// The fields checked as the edit dialogs check theirs; a refused range shows message 901 and
// leaves the last values standing.
void Calculate(HWND dialog) {
    EditRange range;
    if (!CheckChecksumFields(FieldText(dialog, IDC_CHECKSUM_START),
                             FieldText(dialog, IDC_CHECKSUM_END), range)) {
        ShowMessage(dialog, FieldErrorMessage);
        return;
    }
    ShowValues(dialog, range.start, range.end);
}

// The three lines of the dialog, as text for the clipboard.
void CopyValues(HWND dialog) {
    // Built before the clipboard is opened, so that it is held only for the transfer.
    const std::wstring text =
        Cp932ToWide("Range:   " + FieldText(dialog, IDC_CHECKSUM_START) + "-" +
                    FieldText(dialog, IDC_CHECKSUM_END) +
                    "\r\nSum16:   " + FieldText(dialog, IDC_CHECKSUM_SUM16) +
                    "\r\nCRC-32:  " + FieldText(dialog, IDC_CHECKSUM_CRC32) +
                    "\r\nSHA-256: " + FieldText(dialog, IDC_CHECKSUM_SHA256) + "\r\n");
    // Opening fails while another window holds the clipboard; nothing is copied then.
    if (!OpenClipboard(dialog))
        return;
    // Emptying also makes the dialog the clipboard's owner, so it has to come between opening and
    // setting the data.
    EmptyClipboard();
    // CF_UNICODETEXT ends at a null character, so that one is counted and copied too.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void *target = GlobalLock(memory)) {
            memcpy(target, text.c_str(), bytes);
            GlobalUnlock(memory);
            // Once this succeeds the system owns the block and it must not be freed here; after a
            // failure it is still ours.
            if (!SetClipboardData(CF_UNICODETEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

// Carries both addresses through the dialog's single LPARAM.
struct OpeningRange {
    uint32_t first, last;
};

INT_PTR CALLBACK ChecksumDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const OpeningRange &range = *reinterpret_cast<const OpeningRange *>(lParam);
        const uint32_t first = range.first, last = range.last;
        SetField(dialog, IDC_CHECKSUM_START, ChecksumAddressText(first));
        SetField(dialog, IDC_CHECKSUM_END, ChecksumAddressText(last));
        ShowValues(dialog, first, last);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CHECKSUM_CALCULATE:
        case IDOK:
            Calculate(dialog);
            return TRUE;
        case IDC_CHECKSUM_COPY:
            CopyValues(dialog);
            return TRUE;
        case IDC_CHECKSUM_CLOSE:
        // Escape and the close box arrive as IDCANCEL.
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
} // namespace

void RunChecksumDialog(HWND mainWindow, uint32_t first, uint32_t last) {
    // May live on the stack, because the modal call below returns only after the dialog has ended.
    OpeningRange range{first, last};
    DialogBoxParamW(GetModuleHandleW(nullptr), L"CHECKSUM", mainWindow, ChecksumDialogProc,
                    reinterpret_cast<LPARAM>(&range));
}
