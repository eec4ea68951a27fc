// The load and save flow as the main window runs it: the LOADFILE and SAVEFILE dialogs, then a
// polled worker that runs the reader or writer.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// The polled worker lives above files/ (operations/frame/worker_win32.h); wWinMain installs it
// here.
struct FileWorkerHost {
    // Starts `job` on the polled worker with the progress window showing `text`; false when no
    // thread could be started, the job then not run and `mainWindow` enabled.
    bool (*start)(HWND mainWindow, const std::string &text, std::function<void()> job) = nullptr;
    // Lets an earlier transfer's worker end, its progress window closed, before another starts.
    void (*waitForEarlier)(HWND mainWindow) = nullptr;
};
void InstallFileWorkerHost(const FileWorkerHost &host);

// 1 when the transfer has started (its worker then runs on), 0 when it did not.
int LoadFile(HWND mainWindow, const char *path);
int SaveFile(HWND mainWindow, const char *path);

// A load whose settings are given rather than asked for in LOADFILE: the same opening checks,
// the settings taken as LOADFILE's OK takes them, the same worker, reader and left-out warning.
struct GivenLoad {
    int format = 0; // 0: the format the file's first byte suggests
    uint32_t offset = 0;
    uint32_t bufferStart = 0;
    // The image erased to 0xFF first, so that it holds the file and nothing older.
    bool eraseFirst = false;
    // Run on the worker as its last step: true when the file was read to its end and every
    // byte of it landed in the image.
    std::function<void(bool whole)> whenDone;
};
// 1 when the transfer has started, 0 (after the opening check's box) when it did not.
int LoadFileAsGiven(HWND mainWindow, const char *path, const GivenLoad &load);
// Set when the user cancelled the LOADFILE or SAVEFILE dialog, so that the main window shows no
// failure message for it; the main window clears it before each load or save.
extern int FileDialogCancelled;
