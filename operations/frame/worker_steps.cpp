// Bank select and reports of the workers.
#include "operations/frame/worker_steps.h"

#include <algorithm>

#include "devices/device_selection.h"
#include "devices/programmer_link.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "operations/banks/banks.h"
#include "operations/banks/transfer_wait.h"
#include "operations/frame/reply_fields.h"
#include "operations/frame/worker_texts.h"

bool SelectBank(WindowRef mainWindow, int bank) {
    if (!LinkSendText(mainWindow, BankSelectCommand(bank - 1).c_str()))
        return false;
    // Answered at once, as in the blank check: a silent programmer here is gone, and the user
    // hears so in seconds rather than after the long wait of the bank's work.
    return LinkReadQuickReply(mainWindow).Complete();
}

bool ReturnToFirstBank(WindowRef mainWindow, long limitMs) {
    if (LinkSendText(mainWindow, BankSelectCommand(0).c_str())) {
        // The reply is not examined; any line that ends is an answer. A line that never ends
        // (noise without an LF) is no answer either.
        for (std::size_t got = 0; got < sizeof ReplyBuffer; ++got) {
            uint8_t byte = 0;
            if (ReadByteWithin(byte, limitMs) != PortRead::Byte)
                break;
            if (byte == '\n')
                return true;
        }
    }
    MarkLinkInDoubt();
    return false;
}

long ClosingReplyLimit() {
    return std::min(QuickReplyWaitLimitMs, ReplyWaitLimit());
}

std::string WithClosingNote(const std::string &result) {
    return result + "\n\nQuorvel did not answer after this.\n"
                    "It will be connected again before the next command.";
}

bool StartBanks(WindowRef mainWindow, BankPlan &plan) {
    BeginOperationResult();
    Ui().LockOperation();
    const OperationRangeState &range = OperationRange;
    plan = PlanBanks(range.DeviceStart, range.DeviceEnd, range.BufferStart, range.RangeMode,
                     DeviceSelection.DeviceCode, DeviceSelection.WordDevice);
    if (ReconfirmLink(mainWindow))
        return true;
    // The check has shown why.
    FinishOperation(mainWindow);
    ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
    return false;
}

bool EnterBank(WindowRef mainWindow, int bank) {
    if (SelectBank(mainWindow, bank))
        return true;
    FinishOperation(mainWindow);
    ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
    return false;
}

std::optional<Reply> RunBankCommand(WindowRef mainWindow, const char *line, bool reportWhileOpen) {
    if (!LinkSendText(mainWindow, line)) {
        FinishOperation(mainWindow);
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, CommandNotSentMessage,
                      MbOk | MbIconWarning);
        return std::nullopt;
    }
    Reply reply = LinkReadReply(mainWindow);
    if (reply.Complete() && ReplyCodeOk(reply.text.c_str()))
        return reply;
    if (!reportWhileOpen)
        FinishOperation(mainWindow);
    if (!reply.Complete())
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
    else
        ReportProgrammerError(mainWindow, reply.text.c_str());
    if (reportWhileOpen)
        FinishOperation(mainWindow);
    return std::nullopt;
}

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
