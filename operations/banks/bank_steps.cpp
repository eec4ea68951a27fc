// The steps every Quorvel-22/33 worker takes: its start, the bank select, a bank's command.
#include "operations/banks/bank_steps.h"

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "devices/programmer_link.h"
#include "link/reply_form.h"
#include "link/hex_text.h"
#include "operations/banks/bank_sums.h"
#include "operations/banks/banks.h"
#include "operations/frame/cancel_request.h"
#include "operations/frame/transfer_layout.h"
#include "operations/frame/transfer_wait.h"
#include "operations/frame/worker_texts.h"
#include "operations/frame/worker_steps.h"

BankSelectAnswer SelectBank(WindowRef mainWindow, int bank, Reply *replyOut) {
    Reply reply;
    BankSelectAnswer answer = BankSelectAnswer::Lost;
    if (LinkSendText(mainWindow, BankSelectCommand(bank - 1).c_str())) {
        // Answered at once, as in the blank check: a silent programmer here is gone, and the user
        // hears so in seconds rather than after the long wait of the bank's work.
        reply = LinkReadQuickReply(mainWindow);
        if (reply.Complete()) {
            const int status = ReplyStatus(reply.text.c_str());
            if (status == 0 || status == 1)
                answer = BankSelectAnswer::Selected;
            else if (!ProgrammerErrorText(reply.text.c_str()).empty())
                answer = BankSelectAnswer::Refused;
            else
                answer = BankSelectAnswer::Garbled;
        }
    } else
        ReportPortFailure(); // only a failed port refuses a command; told once
    if (replyOut)
        *replyOut = reply;
    return answer;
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
    Reply reply;
    const BankSelectAnswer answer = SelectBank(mainWindow, bank, &reply);
    if (answer == BankSelectAnswer::Selected)
        return true;
    FinishOperation(mainWindow);
    if (answer == BankSelectAnswer::Refused)
        // As a refused bank command ends: the programmer's own message.
        ReportProgrammerError(mainWindow, reply.text.c_str());
    else if (answer == BankSelectAnswer::Garbled)
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, GarbledReplyMessage,
                      MbOk | MbIconWarning);
    else
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
    return false;
}

std::optional<Reply> RunBankCommand(WindowRef mainWindow, const char *line, bool reportWhileOpen,
                                    const BankStep *step, int layout, bool rewrite) {
    if (!LinkSendText(mainWindow, line)) {
        FinishOperation(mainWindow);
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, CommandNotSentMessage,
                      MbOk | MbIconWarning);
        return std::nullopt;
    }
    Reply reply = LinkReadReply(mainWindow);
    // Every one of these commands answers its success with the bank's check sum and nothing else;
    // a success in any other form is a damaged line, whatever its first two characters say.
    uint16_t sum = 0;
    if (reply.Complete() && SumReplyOk(reply.text, sum))
        return reply;
    if (!reportWhileOpen)
        FinishOperation(mainWindow);
    std::string damage;
    if (step && reply.Complete())
        damage = rewrite ? RewriteBlockedNote(reply.text, *step, layout)
                         : BufferDamageNote(reply.text, *step, layout);
    if (!reply.Complete()) {
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
    } else if (!damage.empty()) {
        ImageChanged = 1;
        ReportOutcome(mainWindow, OperationOutcome::LinkFault,
                      ProgrammerErrorText(reply.text.c_str()) + damage, MbOk | MbIconWarning);
    } else {
        ReportProgrammerError(mainWindow, reply.text.c_str());
    }
    if (reportWhileOpen)
        FinishOperation(mainWindow);
    return std::nullopt;
}

uint64_t BankStepSpan(const BankStep &step, int layout) {
    return LayoutSpan(layout, step.programmerLast - step.programmerFirst + 1);
}

void BanksCancelled(WindowRef mainWindow, const BankPlan &plan, const char *operation,
                    uint64_t done, const char *leaves) {
    uint64_t total = 0;
    for (const BankStep &step : plan.banks)
        total += BankStepSpan(step, plan.layout);
    // The programmer is between commands: the select that ends every operation is its next one.
    ReturnToFirstBank(mainWindow, ClosingReplyLimit());
    FinishOperation(mainWindow);
    ReportOutcome(mainWindow, OperationOutcome::Cancelled,
                  CancelledMessage(operation, done, total, leaves), MbOk | MbIconInformation);
}
