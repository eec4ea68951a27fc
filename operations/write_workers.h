// The write, program and compare workers: one for each way the programmer takes its data. Each
// reads OperationKind, OperationCommand, OperationRange, DeviceSelection and ProgrammerModel, talks
// over the link, records LastOperation, and ends through FinishOperation on every way out. The
// program runs one on a worker thread with the main window as the parameter.
#pragma once
#include "platform/ui.h"

// Quorvel-11, Normal mode: text records.
void NormalWriteWorker(WindowRef mainWindow);
// Quorvel-11, High Speed mode: binary records.
void HighSpeedWriteWorker(WindowRef mainWindow);
// Quorvel-22/33: bank by bank, downloading the image into the programmer's buffer when it may be
// stale, then the bank command.
void BankWriteWorker(WindowRef mainWindow);
