// What the write and read workers share: the bank select of the Quorvel-22/33 workers, and how a
// worker that has finished reports.
#pragma once
#include <string>

#include "operations/operation.h"
#include "operations/programmer_errors.h"

// Sends "A0" to "A3" for bank 1 to 4 and reads one reply line, not examined. False when the
// command could not be sent or no line came (the link has then said why).
bool SelectBank(WindowRef mainWindow, int bank);

// Shows the box, if any, and records how the worker ended.
void ReportOutcome(WindowRef mainWindow, OperationOutcome outcome, const std::string &box,
                   unsigned style, const ProgrammerErrorFields &fields = {});
// After a reply without a success code: the programmer's error box, or the plain failure notice
// for a code the program does not know, and the record.
void ReportProgrammerError(WindowRef mainWindow, const char *reply);
