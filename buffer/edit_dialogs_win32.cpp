// The edit dialogs of the buffer view and the common frame of the commands that work on the image:
// main window and view disabled, the progress window up, the work, the result, then both enabled.
#include "buffer/edit_dialogs_win32.h"

#include <string>

#include "buffer/buffer_view_ids.h"
#include "buffer/buffer_view_win32.h"
#include "buffer/edit_commands.h"
#include "buffer/edit_history.h"
#include "buffer/image_buffer.h"
#include "buffer/view_model.h"
#include "link/message_table.h"
#include "platform/ui.h"
#include "platform/win32/keyboard_return.h"
#include "platform/win32/text_codec.h"

namespace {
enum class EditDialog { Address, Search, Fill, Reverse, MoveCopy };

// Lives in RunDialog's frame; the dialog keeps only a pointer to it.
struct DialogData {
    EditDialog kind;
    HWND view;
};

// True while RunDialog is inside its modal call. The question box of RunClear does not set it.
bool DialogIsOpen = false;

// A field's text as every dialog reads it: code page 932, at most 126 characters.
std::string FieldText(HWND dialog, int id) {
    wchar_t wide[128] = {};
    GetDlgItemTextW(dialog, id, wide, 127);
    std::string text = WideToCp932(wide);
    // One wide character can take two bytes in code page 932, so the text may be longer than the
    // characters fetched. The cut is in bytes.
    if (text.size() > 126)
        text.resize(126);
    return text;
}

int Box(HWND owner, const char *text, unsigned style) {
    return Ui().ShowMessageBox(owner, text, AppCaption, style);
}

// A worker or a dialog of the main window has the image: say so and let the user wait for it.
bool RefusedWhileImageBusy(HWND owner) {
    if (ImageEditsAllowed())
        return false;
    Box(owner, ImageBusyText, MbOk | MbIconWarning);
    return true;
}

// Disables both windows so that no command reaches the image during the work. Each caller must go
// on to CloseFrameProgress and EndFrame, or the windows stay disabled.
void BeginFrame(HWND view, const char *text) {
    EnableWindow(BufferViewOwner(), FALSE);
    EnableWindow(view, FALSE);
    // The work holds the GUI thread; the window is shown before it starts.
    ViewHost().openProgress(view, text);
}

void CloseFrameProgress() {
    Ui().CloseProgress();
}

void EndFrame(HWND view) {
    EnableWindow(BufferViewOwner(), TRUE);
    EnableWindow(view, TRUE);
    // The result box was answered while the view was disabled, so nothing took the keys back.
    ReturnKeyboardTo(view);
}

// The image functions set ImageChanged themselves; this adds the unsaved mark, which they leave to
// the caller.
void MarkImageEdited() {
    ImageChanged = 1;
    ViewHost().markUnsaved();
}

// Has no busy check, because it only moves the view and leaves the image's bytes alone.
bool AcceptAddress(HWND dialog, HWND view) {
    uint32_t address = 0;
    if (!CheckAddressFields(FieldText(dialog, IDC_EDIT_FIELD1), address)) {
        ShowMessage(dialog, FieldErrorMessage);
        return false;
    }
    BufferViewState.ViewTop = address;
    DrawPage(view);
    return true;
}

// The pattern of the range dialogs: check the fields, then whether the image is free, and only
// then open the frame. Either refusal returns false, which keeps the dialog open with its texts. A
// search without a hit still counts as done and closes it.
bool AcceptSearch(HWND dialog, HWND view) {
    EditRange range;
    if (!CheckSearchFields(FieldText(dialog, IDC_EDIT_FIELD1), FieldText(dialog, IDC_EDIT_FIELD2),
                           FieldText(dialog, IDC_EDIT_FIELD3), range)) {
        ShowMessage(dialog, FieldErrorMessage);
        return false;
    }
    if (RefusedWhileImageBusy(dialog))
        return false;
    BeginFrame(view, SearchProgressText);
    uint32_t found = 0;
    bool hit = SearchImage(range.start, range.end, range.value, found);
    CloseFrameProgress();
    if (!hit) {
        ShowMessage(dialog, NotFoundMessage);
    } else {
        Box(nullptr, SearchFoundText, MbOk | MbIconWarning);
        // found is set only on a hit; after a miss the view stays where it was.
        ShowAddressAtTop(BufferViewState, found);
    }
    EndFrame(view);
    DrawPage(view);
    return true;
}

bool AcceptFill(HWND dialog, HWND view) {
    EditRange range;
    if (!CheckFillFields(FieldText(dialog, IDC_EDIT_FIELD1), FieldText(dialog, IDC_EDIT_FIELD2),
                         FieldText(dialog, IDC_EDIT_FIELD3), range)) {
        ShowMessage(dialog, FieldErrorMessage);
        return false;
    }
    if (RefusedWhileImageBusy(dialog))
        return false;
    BeginFrame(view, FillProgressText);
    ImageEdits.Begin(ImageBuffer, {{range.start, range.end}});
    FillImage(range.start, range.end, range.value);
    ImageEdits.Commit(ImageBuffer);
    CloseFrameProgress();
    Box(nullptr, FillDoneText, MbOk | MbIconInformation);
    MarkImageEdited();
    EndFrame(view);
    DrawPage(view);
    return true;
}

bool AcceptReverse(HWND dialog, HWND view) {
    EditRange range;
    if (!CheckReverseFields(FieldText(dialog, IDC_EDIT_FIELD1), FieldText(dialog, IDC_EDIT_FIELD2),
                            range)) {
        ShowMessage(dialog, FieldErrorMessage);
        return false;
    }
    if (RefusedWhileImageBusy(dialog))
        return false;
    BeginFrame(view, ReverseProgressText);
    ImageEdits.Begin(ImageBuffer, {{range.start, range.end}});
    ReverseImage(range.start, range.end);
    ImageEdits.Commit(ImageBuffer);
    CloseFrameProgress();
    Box(nullptr, ReverseDoneText, MbOk | MbIconInformation);
    MarkImageEdited();
    ShowAddressAtTop(BufferViewState, range.start);
    EndFrame(view);
    DrawPage(view);
    return true;
}

bool AcceptMoveCopy(HWND dialog, HWND view) {
    EditRange range;
    if (!CheckMoveCopyFields(FieldText(dialog, IDC_EDIT_FIELD1), FieldText(dialog, IDC_EDIT_FIELD2),
                             FieldText(dialog, IDC_EDIT_FIELD3), range)) {
        ShowMessage(dialog, FieldErrorMessage);
        return false;
    }
    if (RefusedWhileImageBusy(dialog))
        return false;
    bool move = MoveMode == 1;
    BeginFrame(view, CopyProgressText);
    ImageEdits.Begin(ImageBuffer, CopyRanges(range.start, range.end, range.destination, move));
    CopyImageRange(range.start, range.end, range.destination, move);
    ImageEdits.Commit(ImageBuffer);
    CloseFrameProgress();
    Box(dialog, move ? MoveDoneText : CopyDoneText, MbOk | MbIconInformation);
    MarkImageEdited();
    ShowAddressAtTop(BufferViewState, range.destination);
    EndFrame(view);
    DrawPage(view);
    return true;
}

// True means the work was done and the dialog may close; false keeps it open for another try.
bool Accept(HWND dialog, const DialogData &data) {
    switch (data.kind) {
    case EditDialog::Address:
        return AcceptAddress(dialog, data.view);
    case EditDialog::Search:
        return AcceptSearch(dialog, data.view);
    case EditDialog::Fill:
        return AcceptFill(dialog, data.view);
    case EditDialog::Reverse:
        return AcceptReverse(dialog, data.view);
    case EditDialog::MoveCopy:
        return AcceptMoveCopy(dialog, data.view);
    }
    return false;
}

// Only OK and Cancel end a dialog; Escape and the close box do nothing.
INT_PTR CALLBACK EditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Only this message carries the pointer, so it is stored for the WM_COMMAND messages that
        // follow.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const DialogData *data = reinterpret_cast<const DialogData *>(lParam);
        if (data->kind == EditDialog::MoveCopy)
            SetWindowTextW(dialog, MoveMode == 1 ? L"Move" : L"Copy");
        SetFocus(dialog);
        // FALSE, because the focus was set here; TRUE would let Windows move it to the first
        // control.
        return FALSE;
    }
    case WM_COMMAND: {
        const DialogData *data =
            reinterpret_cast<const DialogData *>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDC_EDIT_OK) {
            if (Accept(dialog, *data))
                EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDC_EDIT_CANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    case WM_CLOSE:
        // Marked as handled, since the default handling would turn the close box into a cancel
        // command.
        return TRUE;
    default:
        return FALSE;
    }
}

void RunDialog(HWND view, const wchar_t *templateName, EditDialog kind) {
    DialogData data{kind, view};
    DialogIsOpen = true;
    DialogBoxParamW(ViewHost().instance, templateName, view, EditDialogProc,
                    reinterpret_cast<LPARAM>(&data));
    DialogIsOpen = false;
    ReturnKeyboardTo(view);
}

void RunClear(HWND view) {
    if (RefusedWhileImageBusy(view))
        return;
    if (Box(view, ClearQuestionText, MbOkCancel | MbIconInformation) != IdOk)
        return;
    // The question may have waited while something else took the image.
    if (RefusedWhileImageBusy(view))
        return;
    BeginFrame(view, ClearProgressText);
    ImageEdits.Begin(ImageBuffer, {{0, ImageLastAddress}});
    ProgrammerClear programmer = ClearImageAndProgrammer(view);
    // Undone, Clear gives the image back; the programmer's buffer stays cleared, and ImageChanged
    // has the next write download the image again.
    ImageEdits.Commit(ImageBuffer);
    CloseFrameProgress();
    if (programmer == ProgrammerClear::NoAnswer)
        Box(view, ClearNoAnswerText, MbOk | MbIconWarning);
    else
        Box(view, ClearDoneText, MbOk | MbIconInformation);
    MarkImageEdited();
    EndFrame(view);
    DrawPage(view);
}
} // namespace

bool EditDialogOpen() {
    return DialogIsOpen;
}

// The result tells whether the id was one of these commands, not whether anything was changed: a
// cancelled dialog also gives true.
bool RunEditCommand(HWND view, int id) {
    switch (id) {
    case IDM_BUFFER_ADDRESS:
        RunDialog(view, L"ADDRESS", EditDialog::Address);
        return true;
    case IDM_BUFFER_SEARCH:
        RunDialog(view, L"SEARCH", EditDialog::Search);
        return true;
    case IDM_BUFFER_FILL:
        RunDialog(view, L"FILL", EditDialog::Fill);
        return true;
    case IDM_BUFFER_COPY:
        // Set before the dialog opens, because its title is chosen from the mode during
        // initialisation.
        MoveMode = 0;
        RunDialog(view, L"MOVECOPY", EditDialog::MoveCopy);
        return true;
    case IDM_BUFFER_MOVE:
        MoveMode = 1;
        RunDialog(view, L"MOVECOPY", EditDialog::MoveCopy);
        return true;
    case IDM_BUFFER_REVERSE:
        RunDialog(view, L"REVERSE", EditDialog::Reverse);
        return true;
    case IDM_BUFFER_CLEAR:
        RunClear(view);
        return true;
    default:
        return false;
    }
}
