// The Quorvel-11 write, program and compare workers, one for each of its modes. Each reads
// OperationKind, OperationCommand, OperationRange, DeviceSelection and ProgrammerModel, talks over
// the link, records LastOperation, and ends through FinishOperation on every way out. The program
// runs one on a worker thread with the main window as the parameter.
#pragma once
#include "platform/ui.h"

// Normal mode: text records.
void NormalWriteWorker(WindowRef mainWindow);
// High Speed mode: binary records.
void HighSpeedWriteWorker(WindowRef mainWindow);
