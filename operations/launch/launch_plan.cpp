// The device commands' launch plans.
#include "operations/launch/launch_plan.h"

#include "link/model_traits.h"
#include "operations/checks/blank_check.h"
#include "operations/frame/operation.h"
#include "operations/checks/erase.h"
#include "operations/banks/bank_read.h"
#include "operations/banks/bank_write.h"
#include "operations/quorvel11/quorvel11_read.h"
#include "operations/quorvel11/quorvel11_write.h"

namespace {
// Works out how a device command starts without running any of it: PlanLaunch picks the steps,
// kind and command letters by command, while TextFor and ChooseWorker take the progress text and
// worker from constant tables by model and mode. RunDeviceCommand then carries the plan out. It
// asks for the plan twice, before the steps and after them, because a link made in between may
// have found another model; nothing is kept here from one call to the next.
constexpr WorkerFunction NormalWrite = NormalWriteWorker;
constexpr WorkerFunction HighSpeedWrite = HighSpeedWriteWorker;
constexpr WorkerFunction BankWrite = BankWriteWorker;
constexpr WorkerFunction NormalRead = NormalReadWorker;
constexpr WorkerFunction HighSpeedRead = HighSpeedReadWorker;
constexpr WorkerFunction BankRead = BankReadWorker;

// Progress texts by command: Quorvel-11 Normal, Quorvel-11 Hi Speed, Quorvel-22/33.
struct ModelTexts {
    const char *normal;
    const char *highSpeed;
    const char *banked;
};
const ModelTexts WriteTexts{"Writing Now...(Normal)", "Writing Now...(High Speed)",
                            "Write\n(The Rest * Times)"};
const ModelTexts ReadTexts{"Reading Now...(Normal)", "Reading Now...(High Speed)",
                           "Read\n(The Rest * Times)"};
// The literals are split after the escapes because a hexadecimal escape runs on while hex digits
// follow: joined up, \x5C and the B of "Blank" would be read as \x5CB.
const ModelTexts ProgramTexts{"Program"
                              "\x81\x5C" // ―
                              "Blank Check(Normal)",
                              "Program"
                              "\x81\x5C" // ―
                              "Blank Check(High Speed)",
                              "Program\n(The Rest * Times)"};
const ModelTexts CompareTexts{"Verify(Normal)", "Verify...(High Speed)",
                              "Verify\n(The Rest * Times)"};

const char *TextFor(const ModelTexts &texts, int model, int highSpeedMode) {
    // The model is tested before the mode, so highSpeedMode 1 changes nothing for a model without
    // a record stream: Write still shows the "(The Rest * Times)" text.
    if (!TraitsOf(model).recordStream)
        return texts.banked;
    return highSpeedMode ? texts.highSpeed : texts.normal;
}

// Workers by model and mode, the same way round as ModelTexts.
struct ModelWorkers {
    WorkerFunction normal, highSpeed, banked;
    const char *normalName, *highSpeedName, *bankedName;
};
const ModelWorkers WriteWorkers{NormalWrite,         HighSpeedWrite,         BankWrite,
                                "NormalWriteWorker", "HighSpeedWriteWorker", "BankWriteWorker"};
const ModelWorkers ReadWorkers{NormalRead,         HighSpeedRead,         BankRead,
                               "NormalReadWorker", "HighSpeedReadWorker", "BankReadWorker"};

// Makes the same two tests in the same order as TextFor. Keep them alike, or the progress window
// would name a mode other than the one the worker uses.
void ChooseWorker(LaunchPlan &plan, const ModelWorkers &workers, int model, int highSpeedMode) {
    if (!TraitsOf(model).recordStream) {
        plan.worker = workers.banked;
        plan.workerName = workers.bankedName;
    } else if (highSpeedMode) {
        plan.worker = workers.highSpeed;
        plan.workerName = workers.highSpeedName;
    } else {
        plan.worker = workers.normal;
        plan.workerName = workers.normalName;
    }
}

// Write, Program and Compare share the write workers; on a Quorvel-11 the programmer holds the
// line with XOFF while it programs, so their writes get the long time-outs.
void PlanWriteFamily(LaunchPlan &plan, const ModelTexts &texts, int model, int highSpeedMode) {
    plan.progressText = TextFor(texts, model, highSpeedMode);
    ChooseWorker(plan, WriteWorkers, model, highSpeedMode);
    plan.longWriteTimeouts = TraitsOf(model).xoffPaced;
}
} // namespace

// Fields that a case does not set keep LaunchPlan's defaults, and callers rely on that: a null
// operationCommand makes RunDeviceCommand leave OperationCommand as it was, and Erase keeps
// operationKind -1.
LaunchPlan PlanLaunch(int commandId, int model, int highSpeedMode) {
    using S = LaunchStep;
    LaunchPlan plan;
    plan.known = true;
    switch (commandId) {
    case CommandBlankCheck:
        // The device set-up talks to the programmer, so it has to follow the link check.
        plan.steps = {S::DeviceCheck, S::QuietLinkCheck, S::DeviceSetup};
        // With no range dialog step to store this kind, RunDeviceCommand sets OperationKind itself
        // just before the worker.
        plan.operationKind = KindBlankCheck;
        plan.progressText = BlankCheckProgressText;
        plan.worker = BlankCheckWorker;
        plan.workerName = "BlankCheckWorker";
        break;
    case CommandWrite:
        // Write asks for its range before it looks at the link.
        plan.steps = {S::DeviceCheck, S::RangeDialog, S::LinkCheck};
        plan.operationKind = KindWrite;
        // RunDeviceCommand copies sizeof OperationCommand bytes from this literal, so it must be
        // at least that long, its terminating zero included.
        plan.operationCommand = "WT";
        PlanWriteFamily(plan, WriteTexts, model, highSpeedMode);
        break;
    case CommandRead:
        plan.steps = {S::DeviceCheck, S::RangeDialog, S::LinkCheck};
        plan.operationKind = KindRead;
        plan.progressText = TextFor(ReadTexts, model, highSpeedMode);
        ChooseWorker(plan, ReadWorkers, model, highSpeedMode);
        break;
    case CommandProgram:
        // Unlike Write, the link comes before the range, so a missing programmer stops the command
        // before the dialog opens.
        plan.steps = {S::DeviceCheck, S::LinkCheck, S::RangeDialog};
        plan.operationKind = KindProgram;
        plan.operationCommand = "PG";
        PlanWriteFamily(plan, ProgramTexts, model, highSpeedMode);
        break;
    case CommandCompare:
        plan.steps = {S::DeviceCheck, S::LinkCheck, S::RangeDialog};
        plan.operationKind = KindCompare;
        plan.operationCommand = "CP";
        PlanWriteFamily(plan, CompareTexts, model, highSpeedMode);
        break;
    case CommandErase:
        // The EPROM check stands before the link check, so a device of type "EP" is refused
        // without the port being touched.
        plan.steps = {S::DeviceCheck, S::EpromCheck, S::LinkCheck};
        plan.progressText = NamedProgressText(EraseName);
        plan.worker = EraseWorker;
        plan.workerName = "EraseWorker";
        break;
    default:
        // The steps stay empty here, which would pass for a command whose checks all succeeded;
        // callers must look at known first.
        plan.known = false;
        break;
    }
    return plan;
}

// Follows ChooseWorker's choice; change both together, or the checks would read the chip by
// another transfer form than the Read command.
ChipReader ChipReaderFor(int model, int highSpeedMode) {
    if (!TraitsOf(model).recordStream)
        return BankReadInto;
    return highSpeedMode ? HighSpeedReadInto : NormalReadInto;
}
