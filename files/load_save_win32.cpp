// The load and save flow of the program: LOADFILE and SAVEFILE, and the job that runs a reader or
// writer on the polled worker while the progress window shows and the main window is disabled.
#include "files/load_save_win32.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "buffer/image_buffer.h"
#include "files/file_dialog_ids.h"
#include "files/file_dialog_logic.h"
#include "files/file_formats.h"
#include "files/file_state.h"
#include "files/file_transfer.h"
#include "files/left_out.h"
#include "files/transfer_state.h"
#include "link/message_table.h"
#include "platform/win32/text_codec.h"

int FileDialogCancelled = 0;

namespace {
FileWorkerHost Worker;

// What LOADFILE shows about the file it is asked about.
struct LoadDialogData {
    std::wstring path;
    uint32_t size = 0;
};

// One transfer handed to the worker; the worker frees it.
struct FileJob {
    HWND owner = nullptr;
    bool load = false;
    int format = 0;
    DataFileHandle file = nullptr; // load: the open data file
    PendingSave save;              // save: the new file beside the old one
    uint32_t offset = 0;
    uint32_t bufferStart = 0;
    bool eraseFirst = false;                  // load: the image erased before the reader runs
    std::function<void(bool whole)> whenDone; // load: told how it went, last of all
};

// A field's text as the dialogs read it: code page 932, at most 126 characters.
std::string FieldText(HWND dialog, int id, char (&buffer)[128]) {
    wchar_t wide[128] = {};
    GetDlgItemTextW(dialog, id, wide, 127);
    std::string text = WideToCp932(wide);
    if (text.size() > 126)
        text.resize(126);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text;
}

int CheckedFormat(HWND dialog) {
    return FormatFromButtons(
        [dialog](int button) { return IsDlgButtonChecked(dialog, button) == BST_CHECKED; },
        FileFormat);
}

INT_PTR CALLBACK LoadDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const LoadDialogData *data = reinterpret_cast<const LoadDialogData *>(lParam);
        SetDlgItemTextW(dialog, IDC_FILE_NAME, data->path.c_str());
        SetDlgItemTextW(dialog, IDC_FILE_LENGTH, Cp932ToWide(FileLengthText(data->size)).c_str());
        SetDlgItemTextW(dialog, IDC_FILE_OFFSET, L"00000");
        SetDlgItemTextW(dialog, IDC_FILE_BUFFER_START, L"00000");
        CheckRadioButton(dialog, IDC_FILE_FORMAT_INTEL, IDC_FILE_FORMAT_BINARY,
                         FormatButton(FileFormat));
        return TRUE;
    }
    case WM_COMMAND:
        // Only the two buttons end the dialog; Escape and the close box do nothing.
        if (LOWORD(wParam) == IDC_FILE_OK) {
            char offset[128], start[128];
            FieldText(dialog, IDC_FILE_OFFSET, offset);
            FieldText(dialog, IDC_FILE_BUFFER_START, start);
            AcceptLoadFields(CheckedFormat(dialog), offset, start);
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDC_FILE_CANCEL) {
            FileDialogCancelled = 1;
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_CLOSE:
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK SaveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetDlgItemTextW(dialog, IDC_FILE_NAME, reinterpret_cast<const wchar_t *>(lParam));
        FileFormat = FormatIntelHex;
        CheckRadioButton(dialog, IDC_FILE_FORMAT_INTEL, IDC_FILE_FORMAT_BINARY,
                         IDC_FILE_FORMAT_INTEL);
        SetDlgItemTextW(dialog, IDC_FILE_BUFFER_START,
                        Cp932ToWide(AddressFieldText(SaveBufferStart)).c_str());
        SetDlgItemTextW(dialog, IDC_FILE_BUFFER_END,
                        Cp932ToWide(AddressFieldText(SaveBufferEnd)).c_str());
        SetDlgItemTextW(dialog, IDC_FILE_OFFSET, Cp932ToWide(AddressFieldText(FileOffset)).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_FILE_OK) {
            char offset[128], start[128], end[128];
            FieldText(dialog, IDC_FILE_OFFSET, offset);
            FieldText(dialog, IDC_FILE_BUFFER_START, start);
            FieldText(dialog, IDC_FILE_BUFFER_END, end);
            // A range outside the image or reversed, or one the format cannot address, is
            // refused before any file is touched.
            std::string refusal;
            if (AcceptSaveFields(CheckedFormat(dialog), offset, start, end, refusal))
                EndDialog(dialog, 1);
            else if (refusal.empty())
                ShowMessage(dialog, 901);
            else
                ShowFileWarning(dialog, refusal.c_str());
        } else if (LOWORD(wParam) == IDC_FILE_CANCEL) {
            FileDialogCancelled = 1;
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_CLOSE:
        return TRUE;
    }
    return FALSE;
}

// Waits, with the GUI thread's messages still served, until the main window has gone back to
// its message loop: whatever it does right after starting the worker (clearing UnsavedChanges
// after Open and Save) is then done, and the worker's word comes after it.
void WaitForMainWindowLoop(HWND owner) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(owner, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

// The worker of one transfer; frees the job.
void RunFileJob(FileJob *job) {
    if (job->load) {
        LoadReport report;
        ResetStoredExtent();
        if (job->eraseFirst)
            FillImage(0, ImageLastAddress, ErasedByte);
        int read = ReadOpenFile(job->owner, job->file, job->format, report); // closes the file
        LeftOutFacts facts = CurrentLeftOut(job->format, job->offset, job->bufferStart);
        // The image holds only part of the file when bytes were left out.
        if (LoadLeavesUnsavedChanges(job->format, report, job->offset, job->bufferStart) ||
            facts.leftOutBytes > 0) {
            WaitForMainWindowLoop(job->owner);
            UnsavedChanges = 1;
        }
        // Data the image cannot hold is never left out without a word.
        std::string leftOut = LeftOutMessage(facts);
        if (!leftOut.empty())
            ShowFileWarning(job->owner, leftOut.c_str());
        if (job->whenDone)
            job->whenDone(read == 1 && report.complete && facts.leftOutBytes == 0);
    } else if (!CompleteSave(job->owner, job->save, job->format)) {
        // The old file is unchanged and the image is still not saved anywhere.
        WaitForMainWindowLoop(job->owner);
        UnsavedChanges = 1;
    }
    delete job;
}
} // namespace

void InstallFileWorkerHost(const FileWorkerHost &host) {
    Worker = host;
}

int LoadFile(HWND mainWindow, const char *path) {
    // Two transfers never overlap: when the save prompt of Open has started a save, the load waits
    // for it and closes its progress window before opening its own.
    Worker.waitForEarlier(mainWindow);
    std::string filePath = path;
    std::wstring widePath = Utf8ToWide(filePath);
    DataFileHandle file = nullptr;
    uint32_t size = 0;
    int guessed = 0;
    std::string head;
    if (!OpenLoadFile(mainWindow, filePath, WideToCp932(widePath), file, size, guessed, &head))
        return 0;
    FileFormat = guessed;
    // The dialog proposes what the file starts with; a name that says otherwise is pointed out
    // first, so that a text file is not loaded as data unnoticed.
    std::string mismatch = NameAndStartWarning(filePath, guessed, head);
    if (!mismatch.empty())
        ShowFileWarning(mainWindow, mismatch.c_str());
    LoadDialogData data{widePath, size};
    if (DialogBoxParamW(GetModuleHandleW(nullptr), L"LOADFILE", mainWindow, LoadDialogProc,
                        reinterpret_cast<LPARAM>(&data)) != 1) {
        CloseDataFile(file);
        return 0;
    }
    FileJob *job = new FileJob;
    job->owner = mainWindow;
    job->load = true;
    job->format = FileFormat;
    job->file = file;
    job->offset = FileOffset;
    job->bufferStart = LoadBufferStart;
    RewindDataFile(file);
    if (!Worker.start(mainWindow, "Reading The Data", [job] { RunFileJob(job); })) {
        CloseDataFile(file);
        delete job;
        return 0;
    }
    return 1;
}

int LoadFileAsGiven(HWND mainWindow, const char *path, const GivenLoad &load) {
    Worker.waitForEarlier(mainWindow);
    std::string filePath = path;
    DataFileHandle file = nullptr;
    uint32_t size = 0;
    int guessed = 0;
    if (!OpenLoadFile(mainWindow, filePath, WideToCp932(Utf8ToWide(filePath)), file, size, guessed))
        return 0;
    char offset[128], start[128];
    std::snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(load.offset));
    std::snprintf(start, sizeof start, "%X", static_cast<unsigned>(load.bufferStart));
    AcceptLoadFields(load.format != 0 ? load.format : guessed, offset, start);
    FileJob *job = new FileJob;
    job->owner = mainWindow;
    job->load = true;
    job->format = FileFormat;
    job->file = file;
    job->offset = FileOffset;
    job->bufferStart = LoadBufferStart;
    job->eraseFirst = load.eraseFirst;
    job->whenDone = load.whenDone;
    RewindDataFile(file);
    if (!Worker.start(mainWindow, "Reading The Data", [job] { RunFileJob(job); })) {
        CloseDataFile(file);
        delete job;
        return 0;
    }
    return 1;
}

int SaveFile(HWND mainWindow, const char *path) {
    Worker.waitForEarlier(mainWindow);
    std::string filePath = path;
    std::wstring widePath = Utf8ToWide(filePath);
    if (DialogBoxParamW(GetModuleHandleW(nullptr), L"SAVEFILE", mainWindow, SaveDialogProc,
                        reinterpret_cast<LPARAM>(widePath.c_str())) != 1)
        return 0;
    FileJob *job = new FileJob;
    job->owner = mainWindow;
    job->format = FileFormat;
    if (!BeginSave(mainWindow, filePath, job->save)) {
        delete job;
        return 0;
    }
    if (!Worker.start(mainWindow, "Data Saving Now.", [job] { RunFileJob(job); })) {
        CloseDataFile(job->save.file);
        RemoveDataFile(job->save.temporaryPath);
        delete job;
        return 0;
    }
    return 1;
}
