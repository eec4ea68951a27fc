// The device commands' launch plans: checks in order, texts, workers and time-outs by model and
// mode.
#include <gtest/gtest.h>

#include "operations/launch/launch_plan.h"
#include "operations/frame/operation.h"

namespace {
using S = LaunchStep;
// The progress texts are compared byte for byte, so the dash is spelled out as its two Shift-JIS
// bytes and does not depend on the encoding this source is saved in.
const std::string Dash = "\x81\x5C"; // ―

// The step lists are compared as whole vectors, so a swapped pair fails as surely as a missing
// check: write and read ask for the range before the link check, program and compare after it.
TEST(LaunchPlan, ChecksRunInEachCommandsOwnOrder) {
    struct Case {
        int command;
        std::vector<LaunchStep> steps;
        // Erase expects -1 here, outside the kinds the other five commands carry.
        int kind;
        // EXPECT_STREQ takes two null pointers as equal and a null as different from any text, so
        // a nullptr row demands that the plan names no command.
        const char *operationCommand;
    };
    const Case cases[] = {
        {CommandBlankCheck,
         {S::DeviceCheck, S::QuietLinkCheck, S::DeviceSetup},
         KindBlankCheck,
         nullptr},
        {CommandWrite, {S::DeviceCheck, S::RangeDialog, S::LinkCheck}, KindWrite, "WT"},
        {CommandRead, {S::DeviceCheck, S::RangeDialog, S::LinkCheck}, KindRead, nullptr},
        {CommandProgram, {S::DeviceCheck, S::LinkCheck, S::RangeDialog}, KindProgram, "PG"},
        {CommandCompare, {S::DeviceCheck, S::LinkCheck, S::RangeDialog}, KindCompare, "CP"},
        {CommandErase, {S::DeviceCheck, S::EpromCheck, S::LinkCheck}, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // One row serves all three models, so steps, kind and command must not vary with the
        // model; even the 11's erase gets a full plan, with the EPROM check among its steps.
        for (int model : {11, 22, 33}) {
            LaunchPlan plan = PlanLaunch(c.command, model, 1);
            EXPECT_TRUE(plan.known);
            EXPECT_EQ(c.steps, plan.steps);
            EXPECT_EQ(c.kind, plan.operationKind);
            EXPECT_STREQ(c.operationCommand, plan.operationCommand);
        }
    }
    // 46 falls in the gap between the launch tests' command numbers 41 to 45 and 50, so a plain
    // range test from 41 to 50 would wrongly accept it.
    EXPECT_FALSE(PlanLaunch(46, 22, 0).known);
    EXPECT_FALSE(PlanLaunch(IDM_DEVICE_SELECT, 22, 0).known);
}

TEST(LaunchPlan, TextsWorkersAndTimeoutsByModelAndMode) {
    struct Case {
        int command;
        int model;
        int highSpeed;
        std::string text;
        std::string worker;
        // True just for write, program and compare on model 11; its read and blank check, and the
        // rows for 22 and 33, expect false.
        bool longWrite;
    };
    // On model 11 the mode picks both text and worker, except for the blank check: write with mode
    // 1 gives HighSpeedWriteWorker, with 0 NormalWriteWorker. On 22 and 33 write, program and
    // compare share BankWriteWorker in either mode.
    const Case cases[] = {
        {CommandWrite, 11, 0, "Writing Now...(Normal)", "NormalWriteWorker", true},
        {CommandWrite, 11, 1, "Writing Now...(High Speed)", "HighSpeedWriteWorker", true},
        {CommandWrite, 22, 1, "Write\n(The Rest * Times)", "BankWriteWorker", false},
        {CommandWrite, 33, 0, "Write\n(The Rest * Times)", "BankWriteWorker", false},
        {CommandRead, 11, 0, "Reading Now...(Normal)", "NormalReadWorker", false},
        {CommandRead, 11, 1, "Reading Now...(High Speed)", "HighSpeedReadWorker", false},
        {CommandRead, 33, 1, "Read\n(The Rest * Times)", "BankReadWorker", false},
        {CommandProgram, 11, 0, "Program" + Dash + "Blank Check(Normal)", "NormalWriteWorker",
         true},
        {CommandProgram, 11, 1, "Program" + Dash + "Blank Check(High Speed)",
         "HighSpeedWriteWorker", true},
        {CommandProgram, 22, 0, "Program\n(The Rest * Times)", "BankWriteWorker", false},
        {CommandCompare, 11, 0, "Verify(Normal)", "NormalWriteWorker", true},
        {CommandCompare, 11, 1, "Verify...(High Speed)", "HighSpeedWriteWorker", true},
        {CommandCompare, 22, 1, "Verify\n(The Rest * Times)", "BankWriteWorker", false},
        {CommandBlankCheck, 11, 1, "Blank Check Now...", "BlankCheckWorker", false},
        {CommandBlankCheck, 33, 0, "Blank Check Now...", "BlankCheckWorker", false},
        {CommandErase, 22, 0, "Erase Now", "EraseWorker", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.command << " on " << c.model << " mode " << c.highSpeed);
        LaunchPlan plan = PlanLaunch(c.command, c.model, c.highSpeed);
        EXPECT_EQ(c.text, plan.progressText);
        EXPECT_EQ(c.worker, plan.workerName);
        EXPECT_EQ(c.longWrite, plan.longWriteTimeouts);
    }
    // The two operations built here always have their workers.
    EXPECT_NE(nullptr, PlanLaunch(CommandBlankCheck, 22, 0).worker);
    EXPECT_NE(nullptr, PlanLaunch(CommandErase, 22, 0).worker);
}
} // namespace
