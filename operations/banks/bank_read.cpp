// The Quorvel-22/33 read: bank by bank, the programmer reads the chip into its buffer and reports
// the bank's check sum, and the host uploads the buffer into the image.
#include <cstdio>
#include <string>

#include "buffer/image_buffer.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "operations/banks/bank_read.h"
#include "operations/frame/reply_fields.h"
#include "operations/banks/transfer_form.h"
#include "operations/frame/worker_steps.h"
#include "operations/frame/worker_texts.h"

void BankReadWorker(WindowRef mainWindow) {
    BankPlan plan;
    if (!StartBanks(mainWindow, plan))
        return;
    const int changedBefore = ImageChanged;
    uint32_t total = 0;
    const int lastBank = plan.banks.back().bank;
    for (const BankStep &step : plan.banks) {
        if (!EnterBank(mainWindow, step.bank))
            return;
        char text[48];
        std::snprintf(text, sizeof text, "Reading\n(The Rest %d Times)", lastBank - step.bank);
        Ui().SetProgressText(text);
        Ui().SetProgressSecondLine("                 ");
        Ui().RequestRepaint(mainWindow);
        // From the read command on, the programmer's buffer may hold the chip rather than the
        // image; a read that does not finish leaves it so, and the next write must download.
        // A read that finishes has the image agree with the buffer over its range.
        ImageChanged = 1;
        std::snprintf(text, sizeof text, "RD%X,%X,0\r\n", static_cast<unsigned>(step.deviceFirst),
                      static_cast<unsigned>(step.deviceLast));
        // The programmer's message comes while the progress window is still open.
        const std::optional<Reply> reply = RunBankCommand(mainWindow, text, true);
        if (!reply)
            return;
        total += HexToIntTrim(CopyReply(reply->text.c_str()).text + 3, 4);
        if (!UploadRange(mainWindow, step.programmerFirst, step.programmerLast, step.imageStart,
                         plan.layout)) {
            FinishOperation(mainWindow);
            ReportOutcome(mainWindow, OperationOutcome::LinkFault, UploadFailedMessage,
                          MbOk | MbIconWarning);
            return;
        }
    }
    ImageChanged = changedBefore;
    // Back to the first bank before the link is given back (see BankWriteWorker).
    const bool answered = ReturnToFirstBank(mainWindow, ClosingReplyLimit());
    FinishOperation(mainWindow);
    char text[48];
    std::snprintf(text, sizeof text, "Check Sum OK\nCheck Sum:%04X", static_cast<unsigned>(total));
    ReportOutcome(mainWindow, OperationOutcome::Succeeded,
                  answered ? std::string(text) : WithClosingNote(text), MbOk | MbIconInformation);
    LastOperation.hasCheckSum = true;
    LastOperation.checkSum = total;
}
