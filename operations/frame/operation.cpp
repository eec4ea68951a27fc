// The state of the operation being run and its common finish.
#include "operations/frame/operation.h"

#include "link/link_state.h"
#include "link/model_traits.h"
#include "link/port_setup.h"

OperationsState OperationState;

void BeginOperationResult() {
    LastOperation = OperationResult{};
}

void EndOperationResult(OperationOutcome outcome, const std::string &message) {
    // This mark outlives the record, so the next command's link check opens the port afresh.
    if (outcome == OperationOutcome::LinkFault)
        MarkLinkInDoubt();
    LastOperation.outcome = outcome;
    LastOperation.message = message;
}

int OperationBox(WindowRef owner, const std::string &text, unsigned style) {
    return Ui().ShowMessageBox(owner, text, AppCaption, style);
}

void FinishOperation(WindowRef mainWindow) {
    Ui().CloseProgress();
    Ui().UnlockOperation();
    Ui().EnableWindow(mainWindow, true);
    if (TraitsOf(ProgrammerModel).xoffPaced)
        SetLongWriteTimeouts(0);
}
