// The worker thread of the program: the one place that starts it, for file loads and saves
// (polled by the main window's timer 1) and for device operations (ended by FinishOperation), and
// the mutex that keeps operations off the link.
//
// A file transfer:   StartPolledWorker(main, "Reading The Data", job); the main window's WM_TIMER
//                    calls OnWorkerTimer for WorkerTimerId until the job has returned.
// A device command:  StartOperationWorker(main, "Write\n(The Rest * Times)", job); the job ends
//                    with FinishOperation(main), which posts WM_CLOSE_PROGRESS, releases the
//                    operation mutex and enables the main window.
// Only the GUI thread calls these; at most one worker runs at a time, because the main window is
// disabled from the start of a worker until its end.
#pragma once
#include <windows.h>

#include <string>

#include "operations/frame/worker.h"

// The main window's timer that polls WorkerBusy while a polled worker runs, every 1000 ms: the
// fallback, should the word below ever be lost.
inline constexpr UINT_PTR WorkerTimerId = 1;
// Posted by a polled worker to the main window as its last act, once WorkerBusy is clear, so that
// a load or save ends as soon as its work has; the main window answers it with OnWorkerTimer.
inline constexpr UINT WM_WORKER_DONE = WM_APP + 40;

// Unnamed and not owned; created with the main window and closed at shutdown. A device worker
// holds it while it uses the link (UserInterface::LockOperation).
extern HANDLE OperationMutex;
void CreateOperationMutex();
void CloseOperationMutex();

// Starts a polled worker: repaints and disables `mainWindow`, opens the progress window with
// `text`, sets WorkerBusy, starts `job` on the worker thread (which clears WorkerBusy once the job
// has returned), starts timer WorkerTimerId and sets FileProgressOpen. False, with the progress
// window closed, WorkerBusy clear and `mainWindow` enabled, when no thread could be started; the
// job has then not run.
bool StartPolledWorker(HWND mainWindow, const std::string &text, WorkerJob job);
// Timer WorkerTimerId's tick or WM_WORKER_DONE: nothing while WorkerBusy is set or when the
// polled worker has been ended already; otherwise stops the timer and runs EndPolledWorker once.
void OnWorkerTimer(HWND mainWindow);
// Lets an earlier polled worker end before another transfer starts: waits, serving the GUI
// thread's messages, until WorkerBusy is clear, then closes its progress window (waiting at most
// 2 s for it to go) and enables `mainWindow`. Returns at once when no worker was started.
void WaitForEarlierWorker(HWND mainWindow);

// Starts a device operation's worker: opens the progress window with `text`, repaints and
// disables `mainWindow` and starts `job` on the worker thread. The job ends through
// FinishOperation on every way out. False when no thread could be started; FinishOperation has
// then run, so the progress window is closed and `mainWindow` enabled.
bool StartOperationWorker(HWND mainWindow, const std::string &text, WorkerJob job);
