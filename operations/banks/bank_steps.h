// What every Quorvel-22/33 worker shares: its start with the bank plan, the bank select and its
// answers, a bank's command, and the return to the first bank afterwards.
#pragma once
#include <optional>
#include <string>

#include "link/line_exchange.h"
#include "operations/banks/bank_plan.h"
#include "operations/frame/operation.h"
#include "operations/frame/programmer_errors.h"
#include "operations/frame/worker_steps.h"

// How the programmer answered a bank select.
enum class BankSelectAnswer {
    Selected, // a well-formed success (00 or 01)
    Refused,  // a well-formed error code of the programmer's table: its message is the report
    Garbled,  // a whole line in no form the program can read, or a code it does not know
    Lost,     // not sent, or no whole line came (the link has said why)
};
// Sends "A0" to "A3" for bank 1 to 4 and reads its one reply line, with the reply in `reply`.
// The select's reply carries no data the program needs, but a select that failed would put a
// bank's words into another bank: only a success goes on.
BankSelectAnswer SelectBank(WindowRef mainWindow, int bank, Reply *reply = nullptr);

// Returns the programmer to its first bank ("A0") after an operation's work, reading its one reply
// line within `limitMs` of silence and showing nothing: whatever happens here comes after the
// operation's result and is told in the same box (WithClosingNote). False, with the link marked
// in doubt so that the next command connects again, when the command could not be sent or no
// whole line came.
bool ReturnToFirstBank(WindowRef mainWindow, long limitMs);
// How long ReturnToFirstBank waits for a programmer that answered everything before: as long as
// any other bank select.
long ClosingReplyLimit();
// The result box's text with the line that says the programmer did not answer afterwards.
std::string WithClosingNote(const std::string &result);

// The image bytes a bank of `layout` moves.
uint64_t BankStepSpan(const BankStep &step, int layout);
// The end of an operation the user stopped between banks or blocks, `done` of the plan's bytes
// done: back in the first bank, the link given back, and the one box, "<operation> cancelled
// after ... bytes; <leaves>." (cancel_request.h).
void BanksCancelled(WindowRef mainWindow, const BankPlan &plan, const char *operation,
                    uint64_t done, const char *leaves);

// The start of a Quorvel-22/33 worker: a fresh record, the operation mutex (waited for), the bank
// plan of the range and the device, and the attention check. False when the check failed; the
// worker has then finished.
bool StartBanks(WindowRef mainWindow, BankPlan &plan);
// Selects the bank before its work; false, with the worker finished and its one report shown
// (the programmer's refusal, the damaged reply, or the link's own), when that failed.
bool EnterBank(WindowRef mainWindow, int bank);
// Sends one bank's command line (RD, WT, PG or CP with its device range) and reads its reply. A
// failure ends the operation with FinishOperation and its one report (the link's, or the
// programmer's error), the report before the finish when `reportWhileOpen` (the read tells the
// programmer's message with the progress window still open) and after it otherwise. The reply
// when it is a success, nothing otherwise. With `step` (a write, program or compare of that bank
// in `layout`), a report of the chip whose own data shows the line damaged the download
// (BufferDamageNote) ends as a fault of the line, and the buffer is sent again next time; so does,
// with `rewrite` (the bank written once more after the chip read back did not hold the image), a
// write error that the first write's damaged data caused (RewriteBlockedNote).
std::optional<Reply> RunBankCommand(WindowRef mainWindow, const char *line, bool reportWhileOpen,
                                    const BankStep *step = nullptr, int layout = 0,
                                    bool rewrite = false);
