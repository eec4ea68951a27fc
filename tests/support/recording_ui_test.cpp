// The tests' recording interface: one ordered record of every seam call, the scripted answers,
// and a worker thread recording while the test thread waits.
#include "tests/support/recording_ui.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
using Lines = std::vector<std::string>;

TEST(RecordingUi, RecordsEveryCallInOrder) {
    RecordingUi ui;
    SetUi(&ui);
    // Only the address of this int matters: it serves as a window reference to compare later.
    int main = 0;
    Ui().RequestRepaint(&main);
    Ui().EnableWindow(&main, false);
    Ui().SetProgressText("Blank Check");
    Ui().SetProgressSecondLine("(The Rest 2 Times)");
    Ui().LockOperation();
    Ui().SetStatusText(1, "MODE:ALL  ");
    Ui().Beep();
    Ui().CloseProgress();
    Ui().UnlockOperation();
    Ui().EnableWindow(&main, true);
    Ui().ShowMessageBox(&main, "Blank Check OK", AppCaption, MbOk | MbIconInformation);
    // Detached before the expectations, since a failing ASSERT returns early and the global
    // interface would then still point at the destroyed local recorder.
    SetUi(nullptr);

    EXPECT_EQ(ui.Sequence(),
              (Lines{"repaint", "disable", "progress: Blank Check",
                     "progress line: (The Rest 2 Times)", "lock", "status 1: MODE:ALL  ", "beep",
                     "close progress", "unlock", "enable", "box: Blank Check OK"}));
    // The list of kinds only filters. The order stays that of the calls, so "disable" comes first
    // although Enable is named last.
    EXPECT_EQ(ui.Sequence({UiCall::CloseProgress, UiCall::Unlock, UiCall::Enable}),
              (Lines{"disable", "close progress", "unlock", "enable"}));
    std::vector<UiEvent> enables = ui.Events({UiCall::Enable});
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].window, &main);
    EXPECT_FALSE(enables[0].enable);
    EXPECT_TRUE(enables[1].enable);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].window, &main);
    // Spelled out rather than compared with AppCaption, so a changed constant shows up here.
    EXPECT_EQ(ui.Boxes()[0].caption, "Quorvel for Win32");
    EXPECT_EQ(ui.Boxes()[0].style, unsigned(MbOk | MbIconInformation));
    EXPECT_EQ(ui.ProgressTexts(), Lines{"Blank Check"});
    EXPECT_EQ(ui.Status(1), Lines{"MODE:ALL  "});
    // LastStatus looks at part 0 alone, and only part 1 was set.
    EXPECT_EQ(ui.LastStatus(), "");
    EXPECT_EQ(ui.Count(UiCall::Beep), 1u);
    ui.Clear();
    EXPECT_TRUE(ui.Events().empty());
}

TEST(RecordingUi, QuestionsTakeTheScriptThenTheNullDefaults) {
    RecordingUi ui;
    ui.ScriptAnswers({IdNo, IdCancel, IdNo});
    // A plain OK box takes nothing from the script.
    EXPECT_EQ(ui.ShowMessageBox(nullptr, "note", AppCaption, MbOk), IdOk);
    EXPECT_EQ(ui.ShowMessageBox(nullptr, "go on?", AppCaption, MbYesNo), IdNo);
    EXPECT_EQ(ui.ShowMessageBox(nullptr, "really?", AppCaption, MbOkCancel), IdCancel);
    // Three answers were scripted and two questions took one each, which leaves 1.
    EXPECT_EQ(ui.AnswersLeft(), 1u);
    EXPECT_EQ(ui.ShowMessageBox(nullptr, "save?", AppCaption, MbYesNoCancel), IdNo);
    // The script is empty from here on, so the answer stays 0 in the recorder and the null
    // interface supplies it.
    EXPECT_EQ(ui.ShowMessageBox(nullptr, "go on?", AppCaption, MbYesNo), IdYes);
    EXPECT_EQ(ui.ShowMessageBox(nullptr, "really?", AppCaption, MbOkCancel), IdOk);
    std::vector<int> answers;
    for (const UiEvent &box : ui.Boxes())
        answers.push_back(box.answer);
    // Each box is recorded after its answer is settled, so default answers appear beside scripted
    // ones.
    EXPECT_EQ(answers, (std::vector<int>{IdOk, IdNo, IdCancel, IdNo, IdYes, IdOk}));
}

TEST(RecordingUi, AWorkerRecordsWhileTheTestWaits) {
    RecordingUi ui;
    std::thread worker([&ui] {
        for (int i = 0; i < 1000; ++i)
            ui.SetProgressSecondLine(std::to_string(i));
        // Recorded last, so a wait that sees this call knows that the 1000 lines are in the record
        // too.
        ui.CloseProgress();
    });
    // Holds even if the worker has already finished, because the condition is tested before any
    // sleeping.
    EXPECT_TRUE(ui.WaitForCall(UiCall::CloseProgress));
    // The worker may still be notifying inside the recorder when the wait returns. Joining also
    // has to precede the ASSERT, as destroying a joinable thread on an early return ends the
    // process.
    worker.join();
    Lines lines = ui.ProgressLines();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.back(), "999");
    EXPECT_EQ(ui.Events().back().call, UiCall::CloseProgress);
    // No beep was recorded, so this runs into its limit; 1 ms replaces the default of ten seconds.
    EXPECT_FALSE(ui.WaitForCall(UiCall::Beep, std::chrono::milliseconds(1)));
}
} // namespace
