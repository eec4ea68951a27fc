// The safer write's settings and the workers it wraps around the write workers.
#include "operations/checks/safer_write.h"

#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/checks/chip_readback.h"
#include "operations/frame/held_finish.h"
#include "operations/frame/operation.h"

int CheckChipBeforeWrite = 0;
int ListEveryDifference = 0;
DifferenceReport LastUnwritable;
DifferenceReport LastDifferences;

namespace {
bool KeysInFile = false;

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
DifferenceListShower ListShower = ShowListInBox;

// What the wrapping workers run: a worker is a plain function of the main window, and one
// operation runs at a time, so the wrapped worker and its text wait here.
OperationWorker Wrapped = nullptr;
std::string WrappedText;

// Runs the wrapped worker, and after a chip fault reads the chip back and lists every difference;
// the finish waits until the list is read.
void RunWithDifferenceList(WindowRef mainWindow) {
    LastDifferences = {};
    bool chipFault = false;
    {
        ScopedHeldFinish hold(mainWindow, false);
        Wrapped(mainWindow);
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
    ChipReadback chip = ReadChipBack(mainWindow);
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
    ListShower(mainWindow, DifferenceListText(LastDifferences));
}

// Reads the chip, asks when some bytes cannot be written, and runs the wrapped worker (through
// the difference list when that is on too).
void CheckThenWrite(WindowRef mainWindow) {
    LastUnwritable = {};
    ChipReadback chip = ReadChipBack(mainWindow);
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
    Ui().SetProgressText(WrappedText);
    Ui().RequestRepaint(mainWindow);
    if (ProgrammerModel == 11)
        SetLongWriteTimeouts(1);
    if (ListEveryDifference)
        RunWithDifferenceList(mainWindow);
    else
        Wrapped(mainWindow);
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

OperationWorker SaferWorker(int commandId, OperationWorker plainWorker,
                            const std::string &progressText) {
    const bool writes = commandId == CommandWrite || commandId == CommandProgram;
    const bool verifies = writes || commandId == CommandCompare;
    const bool check = writes && CheckChipBeforeWrite;
    const bool list = verifies && ListEveryDifference;
    if (!plainWorker || (!check && !list))
        return plainWorker;
    Wrapped = plainWorker;
    WrappedText = progressText;
    return check ? CheckThenWrite : RunWithDifferenceList;
}

void SetDifferenceListShower(DifferenceListShower shower) {
    ListShower = shower ? shower : ShowListInBox;
}
