// The user interface of the command-line tool: message boxes become lines on standard error and
// questions are answered by a fixed choice the user made on the command line.
#pragma once
#include "platform/ui.h"

// Installs the console interface. `answerYes` answers every Yes/No question with Yes (otherwise
// No); `quiet` keeps warnings off standard error.
void UseConsoleUi(bool answerYes, bool quiet);
