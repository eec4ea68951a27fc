// The operation range dialog MODE_SET as the program's device commands open it.
#pragma once
#include "platform/ui.h"

// Opens MODE_SET modally over `mainWindow`, titled by `operationKind` (the command's
// OperationKind): 1 when the user confirmed a range (now in OperationRange), 0 when cancelled.
int RunRangeDialog(WindowRef mainWindow, int operationKind);
