// The worker flags the main window polls, and the end of a polled worker.
#include "operations/frame/worker.h"

void EndPolledWorker(WindowRef mainWindow) {
    if (FileProgressOpen)
        Ui().CloseProgress();
    Ui().EnableWindow(mainWindow, true);
}
