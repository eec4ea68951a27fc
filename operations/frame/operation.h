// The portable model of one device operation: what the launch fixes before a worker starts, how a
// worker ends, and what it found. The program's window code, qvprog and the native tests all run
// the same workers over the port and user-interface seams and read the same outcome.
#pragma once
#include <cstdint>
#include <string>

#include "platform/state_atomic.h"
#include "platform/ui.h"

// What the launch sets before the range dialog opens; the dialog's title and the workers' texts
// and commands follow it.
enum : int {
    KindRead = 0,
    KindWrite = 1,
    KindProgram = 2,
    KindCompare = 3,
    KindBlankCheck = 5,
};

// How the last operation ended, for callers that are not a person looking at message boxes.
enum class OperationOutcome {
    None,      // no operation has run yet
    Succeeded, // the programmer reported success
    ChipFault, // the programmer did its work and found the chip wanting: not blank, a verify
               // difference, a write or erase error, a check sum that does not match
    LinkFault, // the programmer did not answer, answered nonsense, or the port failed
    Refused,   // a check before any exchange stopped it (no device, EPROM erase, range)
    Cancelled, // the user stopped it between blocks, records or banks
};

struct OperationResult {
    OperationOutcome outcome = OperationOutcome::None;
    // The text of the box the operation ended with (code page 932), empty when it showed none.
    std::string message;
    // Where a chip fault was found and what the programmer read there, when it said.
    bool hasAddress = false;
    uint32_t address = 0;
    uint32_t data = 0;
    // The programmer's check sum of the range, when it reported one.
    bool hasCheckSum = false;
    uint32_t checkSum = 0;
    // Bytes of a read's range that never came from the programmer (their image bytes are the old
    // ones); 0 when everything arrived or the read did not get as far as its end.
    uint32_t missingBytes = 0;
    // A check sum differed from the host's own and the data settled it (read back and compared).
    bool sumsSettled = false;
};
// The operations' process-wide state, every field as at start-up; `OperationState = {}` puts it
// back so.
struct OperationsState {
    // Set by the launch before the range dialog opens (a Kind value); the dialog's title and the
    // workers' texts and commands follow it.
    int OperationKind = KindRead;
    // The two-letter command of the Quorvel-22/33 write worker: "WT", "PG" or "CP".
    char OperationCommand[3] = {'W', 'T', '\0'};
    // Written by the worker as it ends; read after it has ended.
    OperationResult LastOperation;
    // The worker flags the main window polls (worker.h).
    StateAtomic<int> WorkerBusy{0};
    int FileProgressOpen = 0;
    // Whether this programmer sums otherwise, and whether the note saying so was shown
    // (sums_otherwise.h).
    int ProgrammerSumsOtherwise = 0;
    bool sumsNoteShown = false;
    // The transfers' bounds of silence set by SetTransferWaitLimits; 0: the program's own
    // (transfer_wait.h).
    long handshakeLimitMs = 0;
    long streamLimitMs = 0;
};
extern OperationsState OperationState;

// The fields by the names the rest of the program knows them by.
inline int &OperationKind = OperationState.OperationKind;
inline char (&OperationCommand)[3] = OperationState.OperationCommand;
inline OperationResult &LastOperation = OperationState.LastOperation;

// Starts a new record before a worker runs.
void BeginOperationResult();
// Records how the worker ended; `message` is the text of the box it shows, if any.
void EndOperationResult(OperationOutcome outcome, const std::string &message = "");

// Every box an operation shows: the text (code page 932) with the program's caption, owned by
// `owner`; returns the button pressed.
int OperationBox(WindowRef owner, const std::string &text, unsigned style);

// The common end of a device worker, in this order: close the progress window (posted), release
// the operation mutex (no effect when not held), enable `mainWindow`, and on a Quorvel-11 return
// the port to its normal write time-outs.
void FinishOperation(WindowRef mainWindow);
