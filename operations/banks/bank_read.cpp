// The Quorvel-22/33 read: bank by bank, the programmer reads the chip into its buffer and reports
// the bank's check sum, and the host uploads the buffer into the image.
#include <cstdio>
#include <string>

#include "buffer/image_buffer.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "operations/banks/bank_read.h"
#include "operations/banks/bank_sums.h"
#include "operations/frame/cancel_request.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/frame/reply_fields.h"
#include "operations/banks/transfer_form.h"
#include "operations/banks/bank_steps.h"
#include "operations/frame/worker_texts.h"

namespace {
constexpr const char *ReadLeaves =
    "the image holds the bytes read, the rest of the range is as it was";
} // namespace

void BankReadWorker(WindowRef mainWindow) {
    BankReadInto(mainWindow, ImageBuffer);
}

void BankReadInto(WindowRef mainWindow, uint8_t *destination) {
    BankPlan plan;
    if (!StartBanks(mainWindow, plan))
        return;
    const int changedBefore = ImageChanged;
    uint32_t total = 0;
    const int lastBank = plan.banks.back().bank;
    uint64_t done = 0;
    for (const BankStep &step : plan.banks) {
        if (CancelRequested()) {
            BanksCancelled(mainWindow, plan, "Read", done, ReadLeaves);
            return;
        }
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
        // The bank's sum is the host's own, of what arrived, once the data has settled any
        // difference from the programmer's.
        uint16_t sum = 0;
        const SumSettle got =
            UploadBankChecked(mainWindow, step, plan.layout, ReplyCheckSum(reply->text.c_str()),
                              destination, sum, true);
        if (got.verdict == SumVerdict::Reported)
            return;
        if (got.verdict != SumVerdict::Agreed && CancelHonoured()) {
            BanksCancelled(mainWindow, plan, "Read", done + CancelHonouredAt(), ReadLeaves);
            return;
        }
        if (got.verdict != SumVerdict::Agreed) {
            FinishOperation(mainWindow);
            ReportOutcome(mainWindow, OperationOutcome::LinkFault, got.message,
                          MbOk | MbIconWarning);
            return;
        }
        total += sum;
        done += BankStepSpan(step, plan.layout);
    }
    ImageChanged = changedBefore;
    // Back to the first bank before the link is given back (see BankWriteWorker).
    const bool answered = ReturnToFirstBank(mainWindow, ClosingReplyLimit());
    FinishOperation(mainWindow);
    char text[48];
    std::snprintf(text, sizeof text, "Check Sum OK\nCheck Sum:%04X", static_cast<unsigned>(total));
    const std::string result = text + TakeSumsOtherwiseNote();
    ReportOutcome(mainWindow, OperationOutcome::Succeeded,
                  answered ? result : WithClosingNote(result), MbOk | MbIconInformation);
    LastOperation.hasCheckSum = true;
    LastOperation.checkSum = total;
}
