// The Quorvel-22/33 write, program and compare: bank by bank, the image range downloaded into the
// programmer's buffer while it may be stale, then the bank command and its check sum.
#include <cstdio>
#include <string>

#include "buffer/image_buffer.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "operations/banks/bank_sums.h"
#include "operations/banks/bank_steps.h"
#include "operations/frame/cancel_request.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/frame/reply_fields.h"
#include "operations/banks/transfer_form.h"
#include "operations/frame/worker_texts.h"
#include "operations/banks/bank_write.h"

namespace {
std::string BankText(int kind, int rest) {
    const char *format = kind == KindProgram   ? "Program\n(The rest %d Times)"
                         : kind == KindCompare ? "Comparison\n(The rest %d Times)"
                                               : "Write\n(The rest %d Times)";
    char text[48];
    std::snprintf(text, sizeof text, format, rest);
    return text;
}

// What a write, program or compare stopped after `done` bytes tells; only banks whose command
// has run count as done, as only they changed the chip.
void Cancelled(WindowRef mainWindow, const BankPlan &plan, int kind, uint64_t done) {
    const char *name = kind == KindProgram ? "Program" : kind == KindCompare ? "Verify" : "Write";
    const bool unchanged = kind == KindCompare || done == 0;
    BanksCancelled(mainWindow, plan, name, done,
                   unchanged ? "the chip was not changed" : "the chip is partly written");
}
} // namespace

void BankWriteWorker(WindowRef mainWindow) {
    BankPlan plan;
    if (!StartBanks(mainWindow, plan))
        return;
    const int kind = OperationKind;
    const std::string command = std::string(OperationCommand, 2);
    uint32_t total = 0;
    std::string status;
    const int lastBank = plan.banks.back().bank;
    uint64_t done = 0;
    for (const BankStep &step : plan.banks) {
        if (CancelRequested()) {
            Cancelled(mainWindow, plan, kind, done);
            return;
        }
        // Every bank after the first of the device has its own part of the range.
        if (step.bank >= 2)
            ImageChanged = 1;
        if (!EnterBank(mainWindow, step.bank))
            return;
        // A download whose sum had to be settled is followed by the chip read back, whatever the
        // bank command's sum says.
        bool downloadSettled = false;
        if (ImageChanged) {
            // The programmer's own report of what went wrong, where it closed the transfer with
            // one, says more than the plain notice.
            const SumSettle sent = DownloadBankChecked(mainWindow, step, plan.layout);
            if (sent.verdict != SumVerdict::Agreed) {
                FinishOperation(mainWindow);
                ReportOutcome(mainWindow, OperationOutcome::LinkFault, sent.message,
                              MbOk | MbIconWarning);
                return;
            }
            ImageChanged = 0;
            downloadSettled = sent.settled;
            // The buffer holds the bank now, and the chip is not touched yet.
            if (CancelRequested()) {
                Cancelled(mainWindow, plan, kind, done);
                return;
            }
        }
        status = BankText(kind, lastBank - step.bank);
        Ui().SetProgressText(status);
        Ui().SetProgressSecondLine("           ");
        Ui().RequestRepaint(mainWindow);
        char text[48];
        std::snprintf(text, sizeof text, "%s%X,%X,0\r\n", command.c_str(),
                      static_cast<unsigned>(step.deviceFirst),
                      static_cast<unsigned>(step.deviceLast));
        const std::optional<Reply> reply =
            RunBankCommand(mainWindow, text, false, &step, plan.layout);
        if (!reply)
            return;
        // The sum shown is the host's own, of the data the programmer was given; a sum of its
        // own that differs is settled by the chip before it is believed or blamed.
        const uint16_t sum = BankImageSum(step, plan.layout);
        const std::optional<uint16_t> reported = ReplyCheckSum(reply->text.c_str());
        if (reported != sum || downloadSettled) {
            const SumSettle settled =
                SettleBankCommand(mainWindow, step, plan.layout, kind, reported, sum);
            if (settled.verdict == SumVerdict::Reported)
                return;
            if (settled.verdict == SumVerdict::Failed) {
                FinishOperation(mainWindow);
                ReportOutcome(mainWindow, settled.outcome, settled.message, MbOk | MbIconWarning,
                              settled.fields);
                return;
            }
        }
        total += sum;
        done += BankStepSpan(step, plan.layout);
    }
    // Back to the first bank before the link is given back, so that no operation started after
    // the finish meets this exchange on the line.
    const bool answered = ReturnToFirstBank(mainWindow, ClosingReplyLimit());
    FinishOperation(mainWindow);
    char text[96];
    std::snprintf(text, sizeof text, "%sOK\nCheck Sum:%04X", status.c_str(),
                  static_cast<unsigned>(total & 0xFFFF));
    const std::string result = text + TakeSumsOtherwiseNote();
    ReportOutcome(mainWindow, OperationOutcome::Succeeded,
                  answered ? result : WithClosingNote(result), MbOk | MbIconInformation);
    LastOperation.hasCheckSum = true;
    LastOperation.checkSum = total & 0xFFFF;
}
