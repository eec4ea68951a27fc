// The safer write's settings and the workers it wraps around the write workers.
#include "operations/checks/safer_write.h"

#include <memory>

#include "link/link_state.h"
#include "link/model_traits.h"
#include "link/port_setup.h"
#include "operations/checks/chip_readback.h"
#include "operations/frame/held_finish.h"
#include "operations/frame/operation.h"

SaferWriteState SaferWrite;

namespace {
bool &KeysInFile = SaferWrite.keysInFile;

int ReadSwitch(SettingsStore &store, const SettingsKey &key) {
    const std::string text = store.ReadText(key.section, key.key, "", 8);
    if (!text.empty())
        KeysInFile = true;
    return ParseSignedDecimal(text) ? 1 : 0;
}

const SettingsKey Keys[] = {
    {"SaferWrite", "CheckBeforeWrite",
     [](SettingsStore &store, const SettingsKey &key) {
         CheckChipBeforeWrite = ReadSwitch(store, key);
     },
     [] { return std::to_string(CheckChipBeforeWrite); }},
    {"SaferWrite", "ListDifferences",
     [](SettingsStore &store, const SettingsKey &key) {
         ListEveryDifference = ReadSwitch(store, key);
     },
     [] { return std::to_string(ListEveryDifference); }},
};

void ShowListInBox(WindowRef owner, const std::string &text) {
    OperationBox(owner, text, MbOk | MbIconInformation);
}

// The difference list as SetDifferenceListShower asked.
void ShowList(WindowRef owner, const std::string &text) {
    if (SaferWrite.listShower)
        SaferWrite.listShower(owner, text);
    else
        ShowListInBox(owner, text);
}

// What one wrapped command runs, carried by the worker SaferWorker returns.
struct SaferRun {
    OperationWorker plain;    // the command's own worker
    ChipReader read;          // the Read command's worker for the same programmer
    std::string progressText; // the command's progress text
    bool check = false;       // the check before the write
    bool list = false;        // the difference list after a chip fault
    // Whether the command read the chip into the image: then a difference is the line's, not the
    // chip's, since one of the two readings was damaged.
    bool readsChip = false;
};

// Runs the wrapped worker, and after a chip fault reads the chip back and lists every difference;
// the finish waits until the list is read.
void RunWithDifferenceList(const SaferRun &run, WindowRef mainWindow) {
    LastDifferences = {};
    bool chipFault = false;
    {
        ScopedHeldFinish hold(mainWindow, false);
        run.plain(mainWindow);
        chipFault = LastOperation.outcome == OperationOutcome::ChipFault;
        if (chipFault) {
            Ui().SetProgressText("Reading the chip back...");
            Ui().RequestRepaint(mainWindow);
        }
    }
    if (!chipFault) {
        FinishOperation(mainWindow);
        return;
    }
    ChipReadback chip = ReadChipBack(mainWindow, run.read);
    FinishOperation(mainWindow);
    if (!chip.ok) {
        OperationBox(mainWindow,
                     chip.failure.empty()
                         ? ReadBackFailedMessage
                         : std::string(ReadBackFailedMessage) + "\n" + chip.failure,
                     MbOk | MbIconWarning);
        return;
    }
    LastDifferences = DifferencesAgainstImage(chip, DifferenceListLimit);
    ShowList(mainWindow, DifferenceListText(LastDifferences));
}

// Reads the chip, asks when some bytes cannot be written, and runs the wrapped worker (through
// the difference list when that is on too).
void CheckThenWrite(const SaferRun &run, WindowRef mainWindow) {
    LastUnwritable = {};
    ChipReadback chip = ReadChipBack(mainWindow, run.read);
    if (!chip.ok) {
        FinishOperation(mainWindow);
        const std::string text = chip.failure.empty()
                                     ? PreWriteReadFailedMessage
                                     : std::string(PreWriteReadFailedMessage) + "\n" + chip.failure;
        OperationBox(mainWindow, text, MbOk | MbIconWarning);
        EndOperationResult(OperationOutcome::LinkFault, text);
        return;
    }
    LastUnwritable = UnwritableAgainstImage(chip, DifferenceListLimit);
    if (LastUnwritable.count > 0) {
        DifferenceReport shown = LastUnwritable;
        if (shown.first.size() > QuestionListLimit)
            shown.first.resize(QuestionListLimit);
        const std::string question = UnwritableQuestion(shown);
        if (OperationBox(mainWindow, question, MbYesNo | MbIconWarning | MbDefButton2) != IdYes) {
            FinishOperation(mainWindow);
            BeginOperationResult();
            EndOperationResult(OperationOutcome::ChipFault, question);
            LastOperation.hasAddress = true;
            LastOperation.address = LastUnwritable.first.front().address;
            LastOperation.data = LastUnwritable.first.front().chip;
            return;
        }
    }
    // The write goes on as its launch left it: its text, and on a Quorvel-11 the long time-outs
    // that the read's finish took back.
    Ui().SetProgressText(run.progressText);
    Ui().RequestRepaint(mainWindow);
    if (TraitsOf(ProgrammerModel).xoffPaced)
        SetLongWriteTimeouts(1);
    if (run.list)
        RunWithDifferenceList(run, mainWindow);
    else
        run.plain(mainWindow);
}
// The command with the checks before the verify that reads back.
void RunChecks(const SaferRun &run, WindowRef mainWindow) {
    if (run.check)
        CheckThenWrite(run, mainWindow);
    else if (run.list)
        RunWithDifferenceList(run, mainWindow);
    else
        run.plain(mainWindow);
}

// The chip against the image after a write that succeeded: on a Quorvel-11 its own compare stream
// (every record carries its check), on a Quorvel-22/33 the chip read over the line. Empty when
// they agree; otherwise the box's text, with `outcome` set.
std::string CompareAfterWrite(const SaferRun &run, WindowRef mainWindow,
                              OperationOutcome &outcome) {
    Ui().SetProgressText("Reading the chip back...");
    Ui().RequestRepaint(mainWindow);
    if (TraitsOf(ProgrammerModel).recordStream) {
        const int kind = OperationKind;
        const OperationResult kept = LastOperation;
        OperationKind = KindCompare;
        // The write's finish took the long time-outs back; the compare stream needs them too.
        SetLongWriteTimeouts(1);
        std::string said;
        {
            ScopedHeldFinish hold(mainWindow, true);
            run.plain(mainWindow);
            said = hold.held.lastBox;
        }
        OperationKind = kind;
        outcome = LastOperation.outcome;
        const bool agreed = outcome == OperationOutcome::Succeeded;
        const OperationResult compared = LastOperation;
        LastOperation = kept;
        LastOperation.hasAddress = compared.hasAddress;
        LastOperation.address = compared.address;
        LastOperation.data = compared.data;
        return agreed ? "" : said.empty() ? ReadBackFailedMessage : said;
    }
    const ChipReadback chip = ReadChipBack(mainWindow, run.read);
    if (!chip.ok) {
        outcome = OperationOutcome::LinkFault;
        return chip.failure.empty() ? ReadBackFailedMessage
                                    : std::string(ReadBackFailedMessage) + "\n" + chip.failure;
    }
    LastDifferences = DifferencesAgainstImage(chip, DifferenceListLimit);
    if (LastDifferences.count == 0)
        return "";
    outcome = OperationOutcome::ChipFault;
    DifferenceReport shown = LastDifferences;
    if (shown.first.size() > QuestionListLimit)
        shown.first.resize(QuestionListLimit);
    LastOperation.hasAddress = true;
    LastOperation.address = LastDifferences.first.front().address;
    LastOperation.data = LastDifferences.first.front().chip;
    return std::string(ReadBackDifferMessage) + DifferenceLines(shown);
}

// Runs the write with its other checks, its boxes held back; after a success compares the chip
// with the image and shows one box for the whole.
void WriteThenReadBack(const SaferRun &run, WindowRef mainWindow) {
    std::string box;
    unsigned style = 0;
    {
        // The check before the write may ask whether to go on: that question is the user's.
        ScopedHeldFinish hold(mainWindow, true, true);
        RunChecks(run, mainWindow);
        box = hold.held.lastBox;
        style = hold.held.lastStyle;
    }
    if (LastOperation.outcome != OperationOutcome::Succeeded) {
        FinishOperation(mainWindow);
        if (!box.empty())
            OperationBox(mainWindow, box, style);
        return;
    }
    OperationOutcome outcome = OperationOutcome::Succeeded;
    const std::string differs = CompareAfterWrite(run, mainWindow, outcome);
    // A read-back leaves the Quorvel-11's read time-outs; the finish puts the usual ones back.
    FinishOperation(mainWindow);
    if (differs.empty()) {
        const std::string text = box + ReadBackAgreedNote;
        OperationBox(mainWindow, text, style);
        LastOperation.message = text;
        return;
    }
    if (run.readsChip && outcome == OperationOutcome::ChipFault) {
        const std::string text = std::string(ReadTwiceDifferMessage) + differs;
        OperationBox(mainWindow, text, MbOk | MbIconWarning);
        EndOperationResult(OperationOutcome::LinkFault, text);
        return;
    }
    OperationBox(mainWindow, differs, MbOk | MbIconWarning);
    EndOperationResult(outcome, differs);
}
} // namespace

std::span<const SettingsKey> SaferWriteSettingsKeys() {
    return Keys;
}

void ReadSaferWriteSettings(SettingsStore &store) {
    KeysInFile = false;
    ReadSettingsKeys(store, Keys);
}

void WriteSaferWriteSettings(SettingsStore &store) {
    if (KeysInFile || CheckChipBeforeWrite || ListEveryDifference)
        WriteSettingsKeys(store, Keys);
}

WorkerChecks SaferWriteSettings() {
    return {CheckChipBeforeWrite != 0, ListEveryDifference != 0, false};
}

OperationWorker SaferWorker(int commandId, const WorkerChecks &checks, OperationWorker plainWorker,
                            ChipReader readWorker, const std::string &progressText) {
    const bool writes = commandId == CommandWrite || commandId == CommandProgram;
    const bool verifies = writes || commandId == CommandCompare;
    const bool check = writes && checks.checkBeforeWrite;
    const bool list = verifies && checks.listDifferences;
    const bool reads = commandId == CommandRead;
    const bool readBack = (verifies || reads) && checks.readBack;
    if (!plainWorker || (!check && !list && !readBack))
        return plainWorker;
    // Shared by the copies the launch may make of the worker before it runs.
    auto run = std::make_shared<SaferRun>();
    run->plain = std::move(plainWorker);
    run->read = std::move(readWorker);
    run->progressText = progressText;
    run->readsChip = reads;
    run->check = check;
    run->list = list;
    if (readBack)
        return [run](WindowRef mainWindow) { WriteThenReadBack(*run, mainWindow); };
    return [run](WindowRef mainWindow) { RunChecks(*run, mainWindow); };
}

void SetDifferenceListShower(DifferenceListShower shower) {
    SaferWrite.listShower = std::move(shower);
}
