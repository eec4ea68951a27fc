// The device selection dialog DIALOG_1: maker, size and device lists of the current model.
#include "devices/selection_dialog_win32.h"

#include "devices/device_catalogue.h"
#include "devices/selection_dialog.h"
#include "devices/selection_dialog_ids.h"
#include "link/link_state.h"
#include "platform/win32/text_codec.h"

namespace {
// Runs a modal dialog of three list boxes in which each choice narrows the lists after it. Opening
// fills only the makers; a selection is passed on to MakerChosen, SizeChosen or DeviceChosen, and
// the dependent lists are then refilled from the catalogue of the model. FillDeviceNames reads the
// shared MakerIndex and SizeIndex, not the list boxes, so a choice has to be reported before the
// refill. The dialog only ends with a result code, and RunDeviceSelectionDialog acts on it
// afterwards.
void AddItem(HWND list, const std::string &text) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Cp932ToWide(text).c_str()));
}

// Refills a list without drawing each added line.
template <typename Fill> void RefillList(HWND list, Fill fill) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    fill(list);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Nothing was painted while redraw was off, so the whole list is invalidated; erasing the
    // background also removes old rows below a shorter new content.
    InvalidateRect(list, nullptr, TRUE);
}

void FillDeviceNames(HWND dialog, const DeviceCatalogue &catalogue) {
    RefillList(GetDlgItem(dialog, IDC_DEVICE_NAMES), [&](HWND list) {
        for (const std::string &entry : CellEntries(catalogue, MakerIndex, SizeIndex))
            AddItem(list, SplitDeviceEntry(entry).name);
    });
}

// For a list box notification, lParam of WM_COMMAND is the window handle of the list. LB_GETCURSEL
// gives LB_ERR (-1) when no line is selected.
int SelectedPosition(LPARAM control) {
    return static_cast<int>(SendMessageW(reinterpret_cast<HWND>(control), LB_GETCURSEL, 0, 0));
}

INT_PTR CALLBACK SelectionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The model is kept with the dialog, so that later WM_COMMAND messages look up the same
        // catalogue as the maker list was filled from.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const DeviceCatalogue &catalogue = CatalogueForModel(static_cast<int>(lParam));
        RefillList(GetDlgItem(dialog, IDC_DEVICE_MAKERS), [&](HWND list) {
            for (const std::string &maker : CatalogueMakers(catalogue))
                AddItem(list, maker);
        });
        SelectionDialogOpened();
        return TRUE;
    }
    case WM_COMMAND: {
        const DeviceCatalogue &catalogue =
            CatalogueForModel(static_cast<int>(GetWindowLongPtrW(dialog, DWLP_USER)));
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        if (code == LBN_SELCHANGE) {
            int position = SelectedPosition(lParam);
            if (position < 0)
                return TRUE;
            if (id == IDC_DEVICE_MAKERS) {
                // The choice is reported first because FillDeviceNames uses the indexes as they
                // stand when it is called. Resetting the size list also clears its selection.
                MakerChosen(position);
                RefillList(GetDlgItem(dialog, IDC_DEVICE_SIZES), [&](HWND list) {
                    for (const std::string &size : CatalogueSizes(catalogue))
                        AddItem(list, size);
                });
                FillDeviceNames(dialog, catalogue);
            } else if (id == IDC_DEVICE_SIZES) {
                SizeChosen(position);
                FillDeviceNames(dialog, catalogue);
            } else if (id == IDC_DEVICE_NAMES) {
                DeviceChosen(position);
            }
            return TRUE;
        }
        if (id == IDC_DEVICE_SETTING && code == BN_CLICKED) {
            EndDialog(dialog, IDC_DEVICE_SETTING);
            return TRUE;
        }
        // The close box and Esc cancel as the Cancel button does.
        if ((id == IDC_DEVICE_CANCEL && code == BN_CLICKED) || id == IDCANCEL) {
            SelectionCancelled();
            EndDialog(dialog, IDC_DEVICE_CANCEL);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}
} // namespace

void RunDeviceSelectionDialog(HWND mainWindow) {
    // Read once, so the dialog and TakeChosenDevice work with the same model even if
    // ProgrammerModel changes in between.
    int model = ProgrammerModel;
    // A dialog that cannot be created returns 0 or -1, which differs from IDC_DEVICE_SETTING, so
    // it takes no device, just as a cancel does.
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), L"DIALOG_1", mainWindow,
                                     SelectionDialogProc, static_cast<LPARAM>(model));
    // The choice is taken once the dialog is gone, so its notices belong to the main window.
    if (result == IDC_DEVICE_SETTING)
        TakeChosenDevice(mainWindow, model);
}
