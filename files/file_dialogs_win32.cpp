// The open and save common dialogs of Open, Save and Save As, into CurrentFilePath (UTF-8) and
// CurrentFileTitle (code page 932), with the start folder and the work folder bookkeeping.
#include "files/file_dialogs_win32.h"

#include <commdlg.h>

#include <string>

#include "files/file_dialog_logic.h"
#include "files/file_state.h"
#include "files/format_words.h"
#include "platform/win32/text_codec.h"

namespace {
// The common file dialog description; its filter and extension texts stay valid for the whole run.
OPENFILENAMEW FileDialogRecord;

// The formats' filters from the format table, then every file; ASCII, so widened byte by byte.
const wchar_t *OpenFilters() {
    static const std::string text = OpenDialogFilterText();
    static const std::wstring filters(text.begin(), text.end());
    return filters.c_str();
}
const wchar_t SaveFilters[] = L"All Fill(*.*)\0*.*\0";

// The work folder from the settings is the start folder until the first open dialog of the run
// has been shown; afterwards the dialogs start where the file chosen last lies.
bool StartFolderForced = true;

struct DialogBuffers {
    wchar_t path[MAX_PATH] = {};
    wchar_t title[512] = {};
    std::wstring startFolder;
};

void PrepareRecord(HWND owner, DialogBuffers &buffers, const wchar_t *filters,
                   const wchar_t *extension, DWORD flags) {
    std::wstring current = Utf8ToWide(CurrentFilePath);
    lstrcpynW(buffers.path, current.c_str(), MAX_PATH);
    std::wstring title = Cp932ToWide(CurrentFileTitle);
    lstrcpynW(buffers.title, title.c_str(), 512);
    if (StartFolderForced)
        buffers.startFolder = Cp932ToWide(WorkFolder);
    else
        buffers.startFolder = Utf8ToWide(FolderOfPath(CurrentFilePath));
    FileDialogRecord.lStructSize = sizeof FileDialogRecord;
    FileDialogRecord.hwndOwner = owner;
    FileDialogRecord.lpstrFilter = filters;
    FileDialogRecord.nFilterIndex = 1;
    FileDialogRecord.lpstrFile = buffers.path;
    FileDialogRecord.nMaxFile = MAX_PATH;
    FileDialogRecord.lpstrFileTitle = buffers.title;
    FileDialogRecord.nMaxFileTitle = 512;
    FileDialogRecord.lpstrInitialDir =
        buffers.startFolder.empty() ? nullptr : buffers.startFolder.c_str();
    FileDialogRecord.lpstrDefExt = extension;
    FileDialogRecord.Flags = flags;
}

// The folder is cut off in UTF-16: in code page 932 the second byte of a character such as
// "\x95\x5C" (表) is a backslash.
void KeepWorkFolder(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    std::string folder =
        slash == std::wstring::npos ? std::string() : WideToCp932(path.substr(0, slash + 1));
    if (folder.size() > 259)
        folder.resize(259);
    WorkFolder = folder;
}

void TakeChoice(const DialogBuffers &buffers) {
    CurrentFilePath = WideToUtf8(buffers.path);
    CurrentFileTitle = WideToCp932(buffers.title);
}
} // namespace

void PrepareFileDialogRecord(HWND mainWindow) {
    ZeroMemory(&FileDialogRecord, sizeof FileDialogRecord);
    FileDialogRecord.lStructSize = sizeof FileDialogRecord;
    FileDialogRecord.hwndOwner = mainWindow;
    FileDialogRecord.lpstrFilter = OpenFilters();
    FileDialogRecord.nFilterIndex = 0;
    FileDialogRecord.nMaxFile = MAX_PATH;
    FileDialogRecord.nMaxFileTitle = 512;
    FileDialogRecord.lpstrDefExt = L"hex";
}

int ChooseOpenFile(HWND mainWindow) {
    DialogBuffers buffers;
    PrepareRecord(mainWindow, buffers, OpenFilters(), L"hex", OFN_HIDEREADONLY | OFN_CREATEPROMPT);
    BOOL chosen = GetOpenFileNameW(&FileDialogRecord);
    FileDialogRecord.lpstrFile = nullptr;
    FileDialogRecord.lpstrFileTitle = nullptr;
    FileDialogRecord.lpstrInitialDir = nullptr;
    StartFolderForced = false;
    if (chosen)
        TakeChoice(buffers);
    // The folder of the path in the dialog's buffer is kept for the settings file at exit.
    if (buffers.path[0])
        KeepWorkFolder(buffers.path);
    InvalidateRect(mainWindow, nullptr, TRUE);
    UpdateWindow(mainWindow);
    return chosen ? 1 : 0;
}

int ChooseSaveFile(HWND mainWindow) {
    DialogBuffers buffers;
    PrepareRecord(mainWindow, buffers, SaveFilters, nullptr,
                  OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    BOOL chosen = GetSaveFileNameW(&FileDialogRecord);
    FileDialogRecord.lpstrFile = nullptr;
    FileDialogRecord.lpstrFileTitle = nullptr;
    FileDialogRecord.lpstrInitialDir = nullptr;
    if (!chosen)
        return 0;
    TakeChoice(buffers);
    return 1;
}

void TakeNamedFile(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    CurrentFilePath = WideToUtf8(path);
    CurrentFileTitle = WideToCp932(slash == std::wstring::npos ? path : path.substr(slash + 1));
    StartFolderForced = false;
    KeepWorkFolder(path);
}
