// What the main window calls in the other subsystems. Each subsystem defines its own functions in
// its own folder; app/pending_handlers.cpp holds stand-ins for those not built yet (each owner
// deletes its stand-ins when it lands the real ones).
#pragma once
#include <windows.h>

#include <atomic>

// Link: ConnectProgrammer (opens the port, runs the probe; 1 when the programmer answered) and
// CloseProgrammerPort (at shutdown). Devices: SendDeviceSetup (the set-up transfer) and
// RestoreDeviceSelection (the restore at start-up). An HWND passes as their WindowRef.
#include "devices/device_setup.h"
#include "link/connection.h"

// Devices (devices/): DIALOG_1 with the selection procedure of the current model.
void RunDeviceSelectionDialog(HWND mainWindow);

// Option and version dialogs (app/).
void RunOptionDialog(HWND mainWindow);
void RunVersionDialog(HWND mainWindow);

// Device operations (operations/): commands 41 to 45 and 50.
void LaunchDeviceCommand(HWND mainWindow, int commandId);

// Files (files/): the common dialogs into CurrentFilePath and CurrentFileTitle (1 when a file was
// chosen), and the load and save flows (1 when started or done).
int ChooseOpenFile(HWND mainWindow);
int ChooseSaveFile(HWND mainWindow);
int LoadFile(HWND mainWindow, const char *path);
int SaveFile(HWND mainWindow, const char *path);
extern int FileDialogCancelled;
extern std::atomic<int> WorkerBusy;
extern int FileProgressOpen;
