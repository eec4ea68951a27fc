// Starting the one worker thread, timer 1 that polls a file transfer's end, waiting for an earlier
// transfer, and the operation mutex.
#include "operations/frame/worker_win32.h"

#include "operations/frame/operation.h"
#include "operations/frame/cancel_request.h"
#include "operations/frame/progress_window_win32.h"

HANDLE OperationMutex = nullptr;

namespace {
// The thread of the polled worker started last, kept so that the next transfer can wait for it.
HANDLE WorkerThread = nullptr;
// Set while a polled worker has been started and not yet ended: the worker's word and the timer's
// tick can both arrive, and only the first may end it (a second would close a later progress
// window).
bool PolledWorkerOpen = false;

struct ThreadStart {
    WorkerJob job;
    HWND mainWindow;
    bool polled;
};

DWORD WINAPI WorkerThreadProc(LPVOID parameter) {
    ThreadStart *start = static_cast<ThreadStart *>(parameter);
    bool polled = start->polled;
    HWND mainWindow = start->mainWindow;
    start->job(start->mainWindow);
    delete start;
    if (polled) {
        WorkerBusy = 0;
        // A main window already gone only loses a message nobody waits for.
        PostMessageW(mainWindow, WM_WORKER_DONE, 0, 0);
    }
    return 0;
}

HANDLE StartThread(HWND mainWindow, WorkerJob job, bool polled) {
    ThreadStart *start = new ThreadStart{std::move(job), mainWindow, polled};
    HANDLE thread = CreateThread(nullptr, 0, WorkerThreadProc, start, 0, nullptr);
    if (thread == nullptr)
        delete start;
    return thread;
}

// Serves the GUI thread's messages until none is waiting.
void ServeMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
} // namespace

void CreateOperationMutex() {
    OperationMutex = CreateMutexW(nullptr, FALSE, nullptr);
}

void CloseOperationMutex() {
    CloseHandle(OperationMutex);
}

bool StartPolledWorker(HWND mainWindow, const std::string &text, WorkerJob job) {
    InvalidateRect(mainWindow, nullptr, TRUE);
    UpdateWindow(mainWindow);
    EnableWindow(mainWindow, FALSE);
    OpenProgressWindow(mainWindow, text);
    WorkerBusy = 1;
    if (WorkerThread != nullptr)
        CloseHandle(WorkerThread);
    WorkerThread = StartThread(mainWindow, std::move(job), true);
    if (WorkerThread == nullptr) {
        WorkerBusy = 0;
        if (ProgressWindowHandle != nullptr)
            PostMessageW(ProgressWindowHandle, WM_CLOSE_PROGRESS, 0, 0);
        EnableWindow(mainWindow, TRUE);
        return false;
    }
    SetTimer(mainWindow, WorkerTimerId, 1000, nullptr);
    FileProgressOpen = 1;
    PolledWorkerOpen = true;
    return true;
}

void OnWorkerTimer(HWND mainWindow) {
    if (WorkerBusy || !PolledWorkerOpen)
        return;
    PolledWorkerOpen = false;
    KillTimer(mainWindow, WorkerTimerId);
    EndPolledWorker(mainWindow);
}

void WaitForEarlierWorker(HWND mainWindow) {
    if (WorkerThread == nullptr)
        return;
    while (WorkerBusy) {
        DWORD r = MsgWaitForMultipleObjects(1, &WorkerThread, FALSE, 100, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 + 1)
            ServeMessages();
    }
    CloseHandle(WorkerThread);
    WorkerThread = nullptr;
    // Ended here: a tick or word still to come must not enable the window under the next dialog.
    if (PolledWorkerOpen) {
        PolledWorkerOpen = false;
        KillTimer(mainWindow, WorkerTimerId);
    }
    if (ProgressWindowHandle != nullptr) {
        PostMessageW(ProgressWindowHandle, WM_CLOSE_PROGRESS, 0, 0);
        DWORD deadline = GetTickCount() + 2000;
        MSG msg;
        while (ProgressWindowHandle != nullptr && GetTickCount() < deadline) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                Sleep(1);
            }
        }
    }
    EnableWindow(mainWindow, TRUE);
}

bool StartOperationWorker(HWND mainWindow, const std::string &text, WorkerJob job) {
    ClearCancel();
    OpenProgressWindow(mainWindow, text);
    OfferProgressCancel();
    InvalidateRect(mainWindow, nullptr, TRUE);
    // Disabled before the thread runs: a worker that ends at once enables the window again, and
    // disabling it afterwards would leave it disabled for good.
    EnableWindow(mainWindow, FALSE);
    // The thread's handle is not needed: the operation ends through FinishOperation.
    HANDLE thread = StartThread(mainWindow, std::move(job), false);
    if (thread == nullptr) {
        FinishOperation(mainWindow);
        return false;
    }
    CloseHandle(thread);
    return true;
}
