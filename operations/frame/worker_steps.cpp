// How a worker that has finished reports.
#include "operations/frame/worker_steps.h"

#include "operations/frame/worker_texts.h"

void ReportOutcome(WindowRef mainWindow, OperationOutcome outcome, const std::string &box,
                   unsigned style, const ProgrammerErrorFields &fields) {
    if (outcome == OperationOutcome::LinkFault && LinkPortFailed()) {
        // The port itself is gone: the one port-error box is all the user needs, not a second
        // one about the transfer it cut short.
        ReportPortFailure();
        EndOperationResult(outcome, PortErrorMessage);
        return;
    }
    if (!box.empty())
        OperationBox(mainWindow, box, style);
    EndOperationResult(outcome, box);
    LastOperation.hasAddress = fields.hasAddress;
    LastOperation.address = fields.address;
    LastOperation.data = fields.data;
}

void ReportErrorText(WindowRef mainWindow, const std::string &text,
                     const ProgrammerErrorFields &fields) {
    if (text.empty() && fields.garbled) {
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, GarbledReplyMessage,
                      MbOk | MbIconWarning);
        return;
    }
    if (text.empty()) {
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, NoSuccessReportMessage,
                      MbOk | MbIconWarning);
        return;
    }
    ReportOutcome(mainWindow,
                  fields.hasAddress ? OperationOutcome::ChipFault : OperationOutcome::LinkFault,
                  text, MbOk | MbIconWarning, fields);
}

void ReportProgrammerError(WindowRef mainWindow, const char *reply) {
    ProgrammerErrorFields fields;
    std::string text = ProgrammerErrorText(reply, &fields);
    ReportErrorText(mainWindow, text, fields);
}
