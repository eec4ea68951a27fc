// What every worker shares: how a worker that has finished reports.
#pragma once
#include <optional>
#include <string>

#include "link/line_exchange.h"
#include "operations/frame/operation.h"
#include "operations/frame/programmer_errors.h"

// Shows the box, if any, and records how the worker ended.
void ReportOutcome(WindowRef mainWindow, OperationOutcome outcome, const std::string &box,
                   unsigned style, const ProgrammerErrorFields &fields = {});
// The box of a programmer's error report, or the plain failure notice when `text` is empty (a
// report the program cannot read), and the record.
void ReportErrorText(WindowRef mainWindow, const std::string &text,
                     const ProgrammerErrorFields &fields);
// After a reply without a success code: the programmer's error box, or the plain failure notice
// for a code the program does not know, and the record.
void ReportProgrammerError(WindowRef mainWindow, const char *reply);
