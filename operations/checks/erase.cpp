// The erase command after its checks, and its progress.
#include "operations/checks/erase.h"

#include "devices/programmer_link.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "operations/frame/operation.h"
#include "operations/frame/programmer_errors.h"

std::string NamedProgressText(const std::string &name) {
    return name + " Now";
}

void EndNamedProgress(WindowRef owner, const std::string &name, int showText) {
    Ui().CloseProgress();
    if (showText)
        Ui().ShowMessageBox(owner, name + " Completed", AppCaption, MbOk | MbIconInformation);
    Ui().EnableWindow(owner, true);
}

int StartErase(WindowRef mainWindow, LaunchHost &host) {
    if (!ReconfirmLink(mainWindow)) {
        EndOperationResult(OperationOutcome::LinkFault);
        return 0;
    }
    return host.StartOperation(mainWindow, NamedProgressText(EraseName), EraseWorker) ? 1 : 0;
}

void EraseWorker(WindowRef mainWindow) {
    BeginOperationResult();
    if (!LinkSendText(mainWindow, "ER\r\n")) {
        EndNamedProgress(mainWindow, EraseName, 0);
        // Only a failed port refuses a command, and sending shows nothing: the user hears of
        // the port here (once, should it have been told already).
        ReportPortFailure();
        EndOperationResult(OperationOutcome::LinkFault, PortErrorMessage);
        return;
    }
    const Reply reply = LinkReadReply(mainWindow);
    EndNamedProgress(mainWindow, EraseName, 0);
    // Only a whole reply with a status of 0 is an erased chip. A reply cut off by the port or by
    // the wait limit (the link has said so) or a line without a status is no such answer.
    if (reply.Complete() && reply.Status() == 0) {
        EndOperationResult(OperationOutcome::Succeeded, EraseOkText);
        Ui().ShowMessageBox(mainWindow, EraseOkText, AppCaption, MbOk | MbIconInformation);
    } else if (!reply.Complete()) {
        // The link has said why the answer never came (the port's error or the wait limit);
        // "Erase Error" after it would blame a chip that may well be erased.
        EndOperationResult(OperationOutcome::LinkFault);
    } else if (reply.Status() < 0) {
        // Damaged on the line: the programmer may well have erased the chip.
        EndOperationResult(OperationOutcome::LinkFault, GarbledReplyMessage);
        Ui().ShowMessageBox(mainWindow, GarbledReplyMessage, AppCaption, MbOk | MbIconWarning);
    } else if (IsCommandErrorCode(reply.Status()) ||
               ProgrammerErrorText(reply.text.c_str()).empty()) {
        // The programmer did not take the command as sent (a byte of it damaged on the line, say)
        // and erased nothing; or the code is none of the programmer's reports in its whole form
        // (00 with one bit flipped reads 01, 04 or 10 without its fields): the line made it, and
        // the chip may well be erased. The box says "Erase Error" as for any refusal, but the chip
        // is not to blame, and a script that reads the outcome must not reject it.
        EndOperationResult(OperationOutcome::LinkFault, EraseErrorText);
        Ui().ShowMessageBox(mainWindow, EraseErrorText, AppCaption, MbOk | MbIconWarning);
    } else {
        EndOperationResult(OperationOutcome::ChipFault, EraseErrorText);
        Ui().ShowMessageBox(mainWindow, EraseErrorText, AppCaption, MbOk | MbIconWarning);
    }
}
