// Bank select and reports of the workers.
#include "operations/worker_steps.h"

#include <cstdio>

#include "link/line_exchange.h"
#include "operations/worker_texts.h"

// Banks count from 1 but the command counts from 0, so bank 3 sends "A2". The result comes from
// ReplyFailed, not from the reply's text.
bool SelectBank(WindowRef mainWindow, int bank) {
    char command[16];
    std::snprintf(command, sizeof command, "A%d\r\n", bank - 1);
    if (!LinkSendText(mainWindow, command))
        return false;
    ReplyComplete = 0;
    LinkReadReply(mainWindow);
    return !ReplyFailed;
}

void ReportOutcome(WindowRef mainWindow, OperationOutcome outcome, const std::string &box,
                   unsigned style, const ProgrammerErrorFields &fields) {
    if (!box.empty())
        OperationBox(mainWindow, box, style);
    // The outcome is recorded only after the OperationBox call has returned.
    EndOperationResult(outcome, box);
    // Copied for every outcome, so a call without fields stores the defaults over an earlier
    // operation's address.
    LastOperation.hasAddress = fields.hasAddress;
    LastOperation.address = fields.address;
    LastOperation.data = fields.data;
}

void ReportProgrammerError(WindowRef mainWindow, const char *reply) {
    ProgrammerErrorFields fields;
    std::string text = ProgrammerErrorText(reply, &fields);
    // An unknown code counts as a link fault, not a chip fault, and its fields are not recorded.
    if (text.empty()) {
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, NoSuccessReportMessage,
                      MbOk | MbIconWarning);
        return;
    }
    ReportOutcome(mainWindow, OperationOutcome::ChipFault, text, MbOk | MbIconWarning, fields);
}
