// The file commands' steps walked without a window: each case a command, the facts it starts
// from and how the steps that can fail end, and the steps it must take.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/file_commands.h"

namespace {
using S = FileStep;
using O = StepOutcome;
using Outcomes = std::map<FileStep, StepOutcome>;

// The steps of one run, its end included; a step not in `outcomes` ends Yes.
std::vector<FileStep> Walk(FileCommand command, const FileFacts &facts, const Outcomes &outcomes) {
    std::vector<FileStep> steps;
    FileStep step = FirstFileStep(command, facts);
    // The bound lets through one entry more than FileCommandStepLimit, so a command that loops
    // gives an overlong list that fails the comparison instead of hanging the test.
    for (int n = 0; n <= FileCommandStepLimit; ++n) {
        steps.push_back(step);
        if (FileCommandOver(step))
            break;
        auto found = outcomes.find(step);
        // Outcomes are looked up by step alone, so a step met twice in one run would end the same
        // way both times.
        step = NextFileStep(command, facts, step, found == outcomes.end() ? O::Yes : found->second);
    }
    return steps;
}

// The name is given and the link confirmed unless a case says otherwise, so the job cases go from
// PlanJob straight to CheckJobModel; passing `linked` false brings ConnectProgrammer in between.
FileFacts Facts(bool unsaved, bool named = false, bool linked = true) {
    FileFacts facts;
    facts.unsavedChanges = unsaved;
    facts.fileNamed = named;
    facts.nameGiven = true;
    facts.linkConfirmed = linked;
    return facts;
}

// Changes are unsaved here on purpose: if the held window were not noticed first, the walk would
// go on to further steps such as AskToSave and the expected lone Stopped would not match.
FileFacts Held() {
    FileFacts facts = Facts(true);
    facts.windowHeld = true;
    return facts;
}

FileFacts Unnamed() {
    FileFacts facts = Facts(true);
    facts.nameGiven = false;
    return facts;
}

// One row of the table. `outcomes` needs to name only the steps that end other than Yes, and
// `steps` is the complete expected walk, closing with Finished or Stopped.
struct Case {
    const char *name;
    FileCommand command;
    FileFacts facts;
    Outcomes outcomes;
    std::vector<FileStep> steps;
};

// What New does once there are no changes to lose, whether there were none, they were let go or
// they were saved.
const std::vector<FileStep> NewTail = {S::EndJob, S::ClearName, S::ShowTitle, S::ClearUnsaved,
                                       S::Finished};

// `head` is taken by value, so the tail is added to a copy and the shared tails stay as they are
// for the other cases.
std::vector<FileStep> Then(std::vector<FileStep> head, const std::vector<FileStep> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The open job ends only here, after LoadFile has ended Yes; the cases with a refused or cancelled
// load spell out their own ending, which has neither EndJob nor NoteRecent.
const std::vector<FileStep> LoadedTail = {S::EndJob, S::NoteRecent, S::ShowTitle, S::ClearUnsaved,
                                          S::Finished};
// The old job ends before the new device is selected, so a refusal at SelectJobDevice or
// SetJobRange stops with the old job already gone. The cases for those refusals list their steps
// in full for that reason.
const std::vector<FileStep> JobTail = {S::WaitForEarlierWorker, S::EndJob,      S::SelectJobDevice,
                                       S::SetJobRange,          S::LoadJobData, S::Finished};

const FileCommand New = FileCommand::New, Open = FileCommand::Open, Save = FileCommand::Save,
                  SaveAs = FileCommand::SaveAs, Named = FileCommand::OpenNamed,
                  Recent = FileCommand::OpenRecent, Job = FileCommand::OpenJob,
                  NamedJob = FileCommand::OpenNamedJob;

// The tails must be defined above this table: they are built at start-up in the order they stand
// in the file, and the rows copy them. As an example of a row, OpenLoadRefused ends LoadFile with
// No, which takes ShowNotOpen, RestoreName, ShowTitle, ClearUnsaved and Finished;
// OpenFormatDialogCancelled ends the same step Cancelled and differs only in leaving ShowNotOpen
// out.
const Case Cases[] = {
    {"NewWithoutChanges", New, Facts(false), {}, NewTail},
    {"NewChangesNotSaved",
     New,
     Facts(true),
     {{S::AskToSave, O::No}},
     Then({S::AskToSave}, NewTail)},
    {"NewChangesSavedFirst", New, Facts(true), {}, Then({S::AskToSave, S::SaveFirst}, NewTail)},
    {"NewCancelledAtPrompt",
     New,
     Facts(true),
     {{S::AskToSave, O::Cancelled}},
     {S::AskToSave, S::Stopped}},
    {"NewSaveFirstFails",
     New,
     Facts(true),
     {{S::SaveFirst, O::No}},
     {S::AskToSave, S::SaveFirst, S::Stopped}},

    {"OpenLoads",
     Open,
     Facts(false),
     {},
     Then({S::KeepName, S::ChooseOpenFile, S::LoadFile}, LoadedTail)},
    {"OpenNothingChosen",
     Open,
     Facts(false),
     {{S::ChooseOpenFile, O::No}},
     {S::KeepName, S::ChooseOpenFile, S::ShowTitle, S::ClearUnsaved, S::Finished}},
    {"OpenLoadRefused",
     Open,
     Facts(false),
     {{S::LoadFile, O::No}},
     {S::KeepName, S::ChooseOpenFile, S::LoadFile, S::ShowNotOpen, S::RestoreName, S::ShowTitle,
      S::ClearUnsaved, S::Finished}},
    {"OpenFormatDialogCancelled",
     Open,
     Facts(false),
     {{S::LoadFile, O::Cancelled}},
     {S::KeepName, S::ChooseOpenFile, S::LoadFile, S::RestoreName, S::ShowTitle, S::ClearUnsaved,
      S::Finished}},
    {"OpenCancelledAtPrompt",
     Open,
     Facts(true),
     {{S::AskToSave, O::Cancelled}},
     {S::AskToSave, S::Stopped}},
    {"OpenAfterNo",
     Open,
     Facts(true),
     {{S::AskToSave, O::No}},
     Then({S::AskToSave, S::KeepName, S::ChooseOpenFile, S::LoadFile}, LoadedTail)},

    {"SaveNamed",
     Save,
     Facts(true, true),
     {},
     {S::SaveFile, S::ClearUnsaved, S::NoteRecent, S::Finished}},
    {"SaveNamedFails",
     Save,
     Facts(true, true),
     {{S::SaveFile, O::No}},
     {S::SaveFile, S::ShowCouldNotSave, S::Stopped}},
    {"SaveNamedFormatCancelled",
     Save,
     Facts(true, true),
     {{S::SaveFile, O::Cancelled}},
     {S::SaveFile, S::Stopped}},
    {"SaveUnnamedAsksForAFile",
     Save,
     Facts(true),
     {},
     {S::ChooseSaveFile, S::ShowTitle, S::SaveFile, S::ClearUnsaved, S::NoteRecent, S::Finished}},
    {"SaveUnnamedFailsAsSaveAs",
     Save,
     Facts(true),
     {{S::SaveFile, O::No}},
     {S::ChooseSaveFile, S::ShowTitle, S::SaveFile, S::ShowCouldNotSaveTo, S::Stopped}},
    {"SaveUnnamedNothingChosen",
     Save,
     Facts(true),
     {{S::ChooseSaveFile, O::No}},
     {S::ChooseSaveFile, S::Stopped}},
    {"SaveAsNamedStillAsks",
     SaveAs,
     Facts(false, true),
     {},
     {S::ChooseSaveFile, S::ShowTitle, S::SaveFile, S::ClearUnsaved, S::NoteRecent, S::Finished}},
    {"SaveAsFails",
     SaveAs,
     Facts(true, true),
     {{S::SaveFile, O::No}},
     {S::ChooseSaveFile, S::ShowTitle, S::SaveFile, S::ShowCouldNotSaveTo, S::Stopped}},

    {"NamedWithoutPath", Named, Unnamed(), {}, {S::Stopped}},
    {"NamedWhileHeld", Named, Held(), {}, {S::Stopped}},
    {"NamedLoads",
     Named,
     Facts(false),
     {},
     Then({S::KeepName, S::TakeNamedFile, S::LoadFile}, LoadedTail)},
    {"NamedRefusedAfterNo",
     Named,
     Facts(true),
     {{S::AskToSave, O::No}, {S::LoadFile, O::No}},
     {S::AskToSave, S::KeepName, S::TakeNamedFile, S::LoadFile, S::ShowNotOpen, S::RestoreName,
      S::ShowTitle, S::ClearUnsaved, S::Finished}},
    {"NamedCancelledAtPrompt",
     Named,
     Facts(true),
     {{S::AskToSave, O::Cancelled}},
     {S::AskToSave, S::Stopped}},

    {"RecentGone",
     Recent,
     Facts(true),
     {{S::CheckRecentFile, O::No}},
     {S::CheckRecentFile, S::ForgetRecentFile, S::Stopped}},
    {"RecentLoads",
     Recent,
     Facts(false),
     {},
     Then({S::CheckRecentFile, S::KeepName, S::TakeNamedFile, S::LoadFile}, LoadedTail)},
    {"RecentCancelledAtPrompt",
     Recent,
     Facts(true),
     {{S::AskToSave, O::Cancelled}},
     {S::CheckRecentFile, S::AskToSave, S::Stopped}},
    {"RecentWhileHeld", Recent, Held(), {}, {S::Stopped}},
    {"RecentWithoutEntry", Recent, Unnamed(), {}, {S::Stopped}},

    {"JobOpens",
     Job,
     Facts(false),
     {},
     Then({S::ChooseJobFile, S::PlanJob, S::CheckJobModel}, JobTail)},
    {"JobConnectsAndSavesFirst",
     Job,
     Facts(true, false, false),
     {},
     Then({S::ChooseJobFile, S::PlanJob, S::ConnectProgrammer, S::CheckJobModel, S::AskToSave,
           S::SaveFirst},
          JobTail)},
    {"JobNothingChosen",
     Job,
     Facts(true),
     {{S::ChooseJobFile, O::No}},
     {S::ChooseJobFile, S::Stopped}},
    {"JobFileRefused",
     Job,
     Facts(true),
     {{S::PlanJob, O::No}},
     {S::ChooseJobFile, S::PlanJob, S::Stopped}},
    {"JobWithoutLink",
     Job,
     Facts(true, false, false),
     {{S::ConnectProgrammer, O::No}},
     {S::ChooseJobFile, S::PlanJob, S::ConnectProgrammer, S::Stopped}},
    {"JobOfAnotherModelAsksNothing",
     Job,
     Facts(true),
     {{S::CheckJobModel, O::No}},
     {S::ChooseJobFile, S::PlanJob, S::CheckJobModel, S::Stopped}},
    {"JobCancelledAtPrompt",
     Job,
     Facts(true),
     {{S::AskToSave, O::Cancelled}},
     {S::ChooseJobFile, S::PlanJob, S::CheckJobModel, S::AskToSave, S::Stopped}},
    {"JobDeviceRefusedAfterTheOldJobEnded",
     Job,
     Facts(false),
     {{S::SelectJobDevice, O::No}},
     {S::ChooseJobFile, S::PlanJob, S::CheckJobModel, S::WaitForEarlierWorker, S::EndJob,
      S::SelectJobDevice, S::Stopped}},
    {"JobRangeRefused",
     Job,
     Facts(false),
     {{S::SetJobRange, O::No}},
     {S::ChooseJobFile, S::PlanJob, S::CheckJobModel, S::WaitForEarlierWorker, S::EndJob,
      S::SelectJobDevice, S::SetJobRange, S::Stopped}},

    // A job named on the command line or dropped: Open Job's steps without its dialog.
    {"NamedJobOpens", NamedJob, Facts(false), {}, Then({S::PlanJob, S::CheckJobModel}, JobTail)},
    {"NamedJobConnectsAndSavesFirst",
     NamedJob,
     Facts(true, false, false),
     {},
     Then({S::PlanJob, S::ConnectProgrammer, S::CheckJobModel, S::AskToSave, S::SaveFirst},
          JobTail)},
    {"NamedJobFileRefused", NamedJob, Facts(true), {{S::PlanJob, O::No}}, {S::PlanJob, S::Stopped}},
    {"NamedJobWhileHeld", NamedJob, Held(), {}, {S::Stopped}},
    {"NamedJobWithoutName", NamedJob, Unnamed(), {}, {S::Stopped}},

    {"CloseJob", FileCommand::CloseJob, Facts(true), {}, {S::EndJob, S::Finished}},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Case; a failure
// then prints the row's name instead of the bytes of the struct.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

class FileCommandSteps : public testing::TestWithParam<Case> {};

TEST_P(FileCommandSteps, TakesItsSteps) {
    const Case &c = GetParam();
    // The whole lists are compared, so a step that is extra, absent or out of order fails the
    // case, and so does the wrong end.
    EXPECT_EQ(Walk(c.command, c.facts, c.outcomes), c.steps);
}

INSTANTIATE_TEST_SUITE_P(Table, FileCommandSteps, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // The row's name becomes part of the test's name, so GoogleTest needs
                             // it to be unique in the table and made of letters, digits and
                             // underscores, with no spaces or dashes.
                             return std::string(info.param.name);
                         });

// The run tests below walk just these commands, so a new FileCommand has to be added here to come
// under their rules.
const FileCommand AllCommands[] = {
    New, Open, Save, SaveAs, Named, Recent, Job, NamedJob, FileCommand::CloseJob};

// Every run of `command` from `facts`, each way every step can end, as (step, outcome) lists.
using StepTrail = std::vector<std::pair<FileStep, StepOutcome>>;
// A depth-first walk that shares one trail: each level adds its step and outcome, goes deeper and
// takes them off again. `each` gets the trail by reference and must copy what it wants to keep.
// The step that ends the run is not in the trail but comes as the second argument.
void EveryRun(FileCommand command, const FileFacts &facts, FileStep step, StepTrail &run,
              const std::function<void(const StepTrail &, FileStep)> &each) {
    // A run that does not end is cut once its trail holds FileCommandStepLimit + 1 entries, and is
    // still handed to `each`, so the limit test sees it and fails rather than recursing without
    // end.
    if (FileCommandOver(step) || static_cast<int>(run.size()) > FileCommandStepLimit) {
        each(run, step);
        return;
    }
    std::set<FileStep> seen;
    for (StepOutcome outcome : {O::Yes, O::No, O::Cancelled}) {
        FileStep next = NextFileStep(command, facts, step, outcome);
        // Outcomes that lead to the same next step give the same rest of the run, so only the
        // first of them is walked, in the order Yes, No, Cancelled. If No and Cancelled both lead
        // to Stopped, the trail records No alone; a check that looks for Cancelled could therefore
        // miss such a run.
        if (!seen.insert(next).second)
            continue;
        run.push_back({step, outcome});
        EveryRun(command, facts, next, run, each);
        // Without this the next outcome's run would still carry this one's step.
        run.pop_back();
    }
}

// Tries each command from all 32 combinations of the five facts, including ones the table has no
// row for, and hands every resulting run to `check`. A further yes-or-no fact would need its own
// bit and a loop up to 64.
void ForEveryRun(
    const std::function<void(FileCommand, const FileFacts &, const StepTrail &, FileStep)> &check) {
    for (FileCommand command : AllCommands)
        for (int bits = 0; bits < 32; ++bits) {
            FileFacts facts;
            // Each fact takes one bit, and a nonzero result converts to true: bits 17 is 16 + 1,
            // which means unsaved changes and a confirmed link, with the other three facts false.
            facts.unsavedChanges = bits & 1;
            facts.fileNamed = bits & 2;
            facts.nameGiven = bits & 4;
            facts.windowHeld = bits & 8;
            facts.linkConfirmed = bits & 16;
            StepTrail run;
            // When the first step is already an end, as for a named open in a held window, `check`
            // is called once with an empty trail.
            EveryRun(command, facts, FirstFileStep(command, facts), run,
                     [&](const StepTrail &r, FileStep end) { check(command, facts, r, end); });
        }
}

// Looks only at steps that were taken and given an outcome; asking for the run's last step,
// Finished or Stopped, finds nothing, so checks on the end use the separate argument.
bool Contains(const StepTrail &run, FileStep step) {
    for (const auto &[s, o] : run)
        if (s == step)
            return true;
    return false;
}

TEST(FileCommandRuns, EveryRunEndsWithinTheLimit) {
    ForEveryRun([](FileCommand command, const FileFacts &, const StepTrail &run, FileStep end) {
        EXPECT_TRUE(FileCommandOver(end)) << static_cast<int>(command);
        // The trail leaves out the ending step, so a run may take FileCommandStepLimit steps and
        // then end.
        EXPECT_LE(run.size(), static_cast<size_t>(FileCommandStepLimit));
    });
}

// Changes are never dropped unasked: with UnsavedChanges set, nothing replaces the file or the
// job before the prompt has been answered No or the save it asked for went through.
TEST(FileCommandRuns, NothingIsReplacedBeforeTheChangesAreSavedOrLetGo) {
    // Steps absent from this set may come before the prompt: Open Job chooses, plans and checks
    // the job's model first, so that a job it cannot use asks nothing about the changes.
    const std::set<FileStep> replacing = {S::ClearName,   S::TakeNamedFile, S::ChooseOpenFile,
                                          S::LoadFile,    S::EndJob,        S::SelectJobDevice,
                                          S::SetJobRange, S::LoadJobData,   S::ClearUnsaved};
    ForEveryRun([&](FileCommand command, const FileFacts &facts, const StepTrail &run, FileStep) {
        // These three do not follow the rule: Save and Save As reach ClearUnsaved by writing the
        // file, with no prompt, and Close Job ends the job while the changes stay unsaved.
        if (!facts.unsavedChanges || command == Save || command == SaveAs ||
            command == FileCommand::CloseJob)
            return;
        bool letGo = false;
        for (const auto &[step, outcome] : run) {
            // A Yes at the prompt is not enough, since it leads to SaveFirst, which can still
            // fail; only that step's own Yes lets the run go on to replace anything.
            if ((step == S::AskToSave && outcome == O::No) ||
                (step == S::SaveFirst && outcome == O::Yes))
                letGo = true;
            if (replacing.count(step)) {
                EXPECT_TRUE(letGo)
                    << static_cast<int>(command) << " step " << static_cast<int>(step);
            }
        }
    });
}

// Save and Save As report success exactly when the file was written, and only then forget the
// changes.
TEST(FileCommandRuns, SavesFinishExactlyWhenWritten) {
    ForEveryRun([](FileCommand command, const FileFacts &, const StepTrail &run, FileStep end) {
        if (command != Save && command != SaveAs)
            return;
        bool written = false;
        for (const auto &[step, outcome] : run) {
            if (step == S::SaveFile && outcome == O::Yes)
                written = true;
            // Checked during the walk, so that clearing the changes before the write fails even if
            // the write then succeeds.
            if (step == S::ClearUnsaved) {
                EXPECT_TRUE(written);
            }
        }
        // Holds in both directions: a cancelled file choice leaves `written` false and must not
        // end Finished, and a written file must not end Stopped.
        EXPECT_EQ(end == S::Finished, written);
    });
}

// A load that did not start leaves the file before current and the job open; one that started
// ends the job and goes on the recent list.
TEST(FileCommandRuns, ALoadThatDidNotStartLeavesTheFileBefore) {
    ForEveryRun([](FileCommand, const FileFacts &, const StepTrail &run, FileStep) {
        for (size_t i = 0; i < run.size(); ++i) {
            if (run[i].first != S::LoadFile)
                continue;
            // Only the steps after the load count. If LoadFile were the last entry, this would be
            // an empty trail and not an error.
            StepTrail after(run.begin() + static_cast<long>(i) + 1, run.end());
            // No and Cancelled both count as not started; they differ in whether ShowNotOpen is
            // taken, so both runs are walked. Runs that never reach LoadFile check nothing here.
            bool started = run[i].second == O::Yes;
            EXPECT_EQ(Contains(after, S::RestoreName), !started);
            EXPECT_EQ(Contains(after, S::EndJob), started);
            EXPECT_EQ(Contains(after, S::NoteRecent), started);
        }
    });
}

// Stopped as the very first step means that no prompt, message or file check comes before the
// refusal. A missing name is refused in the same way, and both sets of facts have unsaved changes,
// which would otherwise call for a question.
TEST(FileCommandRuns, HeldWindowRefusesNamedOpensWithoutAWord) {
    for (FileCommand command : {Named, Recent, NamedJob}) {
        EXPECT_EQ(FirstFileStep(command, Held()), S::Stopped);
        EXPECT_EQ(FirstFileStep(command, Unnamed()), S::Stopped);
    }
}
} // namespace
