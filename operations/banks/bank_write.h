// The Quorvel-22/33 write, program and compare worker. Same frame as the Quorvel-11 writers
// (quorvel11_write.h): it reads the operation's globals, records LastOperation, and ends through
// FinishOperation on every way out.
#pragma once
#include "platform/ui.h"

// Bank by bank, downloading the image into the programmer's buffer when it may be stale, then the
// bank command.
void BankWriteWorker(WindowRef mainWindow);
