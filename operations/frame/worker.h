// The one worker thread of the program as the portable code sees it: the job it runs and the
// flags by which the main window learns that a polled worker (a file load or save) has ended.
// Starting the thread, the timer and the operation mutex are Win32
// (operations/frame/worker_win32.h).
#pragma once
#include <atomic>
#include <functional>

#include "operations/frame/operation.h"
#include "platform/ui.h"

// What a worker thread runs; its one parameter is the main window, which owns the worker's
// message boxes and which the worker enables when it ends.
using WorkerJob = std::function<void(WindowRef mainWindow)>;

// Set by the GUI thread before a polled worker starts and cleared by the worker thread as its very
// last action, after the job has returned, so that everything the job stored is complete when the
// main window sees it clear. Written by both threads, so it is atomic.
inline std::atomic<int> &WorkerBusy = OperationState.WorkerBusy;
// Set once a polled worker has started: the end of a polled worker then closes the progress
// window.
inline int &FileProgressOpen = OperationState.FileProgressOpen;

// The end of a polled worker, once WorkerBusy is clear: asks the progress window to close when
// FileProgressOpen is set, and enables `mainWindow`.
void EndPolledWorker(WindowRef mainWindow);
