// The safer write against qvsim: the check before a write on a chip that holds a written byte,
// and the full difference list after a compare, on the Quorvel-11 stream and the Quorvel-22/33
// banks, through the very workers the device commands run.
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "operations/launch/launch_plan.h"
#include "operations/frame/operation.h"
#include "operations/checks/safer_write.h"
#include "operations/banks/bank_read.h"
#include "operations/banks/bank_write.h"
#include "operations/quorvel11/quorvel11_write.h"
#include "tests/operations/sim_operation_fixture.h"

namespace {
struct ModelCase {
    int model;
    const char *device;
    OperationWorker write;
};
const ModelCase Models[] = {
    {11, "0A", NormalWriteWorker},
    {22, "40", BankWriteWorker},
    {33, "40", BankWriteWorker},
};

class SaferWriteSim : public SimOperationTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    void TearDown() override {
        CheckChipBeforeWrite = 0;
        ListEveryDifference = 0;
        SimOperationTest::TearDown();
    }
    // The command run as the launch runs it once its checks have passed.
    void RunCommand(int command, int kind) {
        SetKind(kind);
        const LaunchPlan plan = PlanLaunch(command, GetParam().model, 0);
        Run(SaferWorker(command, SaferWriteSettings(), plan.worker,
                        ChipReaderFor(GetParam().model, 0), plan.progressText));
    }
};

TEST_P(SaferWriteSim, CheckBeforeWriteStopsOnAByteThatNeedsA0To1Bit) {
    // The chip holds 0F at device address 123; the image wants A5 there (bits 7 and 5 up) and FF
    // next to it, which an erased cell already is.
    ASSERT_TRUE(Attach({GetParam().model, "", GetParam().device, true, {"--not-blank", "123=0F"}}));
    SetRange(0x100, 0x1FF, 0x2000);
    FillImage(0x2000, 0x20FF, 0x00);
    image[0x2023] = 0xA5;
    image[0x2024] = 0xFF;
    CheckChipBeforeWrite = 1;
    const std::vector<uint8_t> before = image;

    ui.ScriptAnswers({IdNo});
    RunCommand(CommandWrite, KindWrite);
    ExpectEndedCleanly();
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("1 byte(s) on the chip would need a bit to go from 0 to 1.\n"
              "An EPROM or a flash chip has to be erased first.\n\n"
              "002023  chip 0F  image A5\n"
              "\nWrite anyway?",
              ui.Boxes()[0].text);
    EXPECT_EQ(MbYesNo | MbIconWarning | MbDefButton2, ui.Boxes()[0].style);
    EXPECT_TRUE(ui.Boxes()[0].progressOpen);
    EXPECT_EQ(OperationOutcome::ChipFault, LastOperation.outcome);
    EXPECT_EQ(0x2023u, LastOperation.address);
    EXPECT_EQ(1u, LastUnwritable.count);
    // Nothing written, and the user's image untouched by the read.
    EXPECT_EQ(0, LogCount(GetParam().model == 11 ? "CMD RW" : "CMD WT"));
    EXPECT_TRUE(before == image);
    EXPECT_TRUE(Chip().empty()); // qvsim dumps the chip after every change: there was none

    // Told to go on, the write runs with its own text and ends as it always does.
    ui.ScriptAnswers({IdYes});
    RunCommand(CommandWrite, KindWrite);
    ExpectEndedCleanly();
    EXPECT_EQ(1, SettledLogCount(GetParam().model == 11 ? "CMD RW" : "CMD WT", 1));
    const std::vector<std::string> texts = ui.ProgressTexts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     PlanLaunch(CommandWrite, GetParam().model, 0).progressText));
    EXPECT_TRUE(before == image);
    EXPECT_EQ(0x00, Chip().at(0x100));
}

TEST_P(SaferWriteSim, CheckBeforeWriteGoesStraightOnWhenEveryByteCanBeWritten) {
    ASSERT_TRUE(Attach({GetParam().model, "", GetParam().device, true, {}}));
    SetRange(0, 0x1FF, 0);
    FillRandom(0, 0x200, 5);
    CheckChipBeforeWrite = 1;
    RunCommand(CommandWrite, KindWrite);
    ExpectEndedCleanly();
    EXPECT_EQ(0u, LastUnwritable.count);
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    ASSERT_EQ(1u, ui.Boxes().size()); // only the write's own box
    const std::vector<uint8_t> chip = Chip();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x200, chip.begin()));
}

TEST_P(SaferWriteSim, CompareListsEveryDifference) {
    ASSERT_TRUE(Attach({GetParam().model, "", GetParam().device, true, {}}));
    SetRange(0x10, 0x40F, 0x100);
    FillRandom(0x100, 0x400, 9);
    SetKind(KindWrite);
    Run(GetParam().write);
    ASSERT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    const std::vector<uint32_t> changed = {0x105, 0x300, 0x301, 0x4FF};
    for (uint32_t at : changed)
        image[at] ^= 0x3C;
    ImageChanged = 1;

    ListEveryDifference = 1;
    RunCommand(CommandCompare, KindCompare);
    ExpectEndedCleanly();
    // The compare's own box, with the window still held, then the list after the finish.
    ASSERT_EQ(2u, ui.Boxes().size());
    EXPECT_TRUE(ui.Boxes()[0].progressOpen);
    EXPECT_FALSE(ui.Boxes()[1].progressOpen);
    EXPECT_TRUE(ui.Boxes()[1].mainEnabled);
    EXPECT_EQ(OperationOutcome::ChipFault, LastOperation.outcome);
    ASSERT_EQ(changed.size(), LastDifferences.count);
    std::string expected = "4 byte(s) on the chip differ from the image:\n";
    for (size_t i = 0; i < changed.size(); ++i) {
        EXPECT_EQ(changed[i], LastDifferences.first[i].address);
        EXPECT_EQ(image[changed[i]] ^ 0x3C, LastDifferences.first[i].chip);
        char line[48];
        std::snprintf(line, sizeof line, "%06X  chip %02X  image %02X\n", changed[i],
                      image[changed[i]] ^ 0x3C, image[changed[i]]);
        expected += line;
    }
    EXPECT_EQ(expected, ui.Boxes()[1].text);

    // A compare that finds nothing ends as it always does, with no read-back.
    for (uint32_t at : changed)
        image[at] ^= 0x3C;
    ImageChanged = 1;
    RunCommand(CommandCompare, KindCompare);
    ExpectEndedCleanly();
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    EXPECT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ(0u, LastDifferences.count);
}

// The plain worker a worker is, or nullptr when it wraps others (or is none).
WorkerFunction PlainOf(const OperationWorker &worker) {
    const WorkerFunction *plain = worker.target<WorkerFunction>();
    return plain ? *plain : nullptr;
}

TEST(SaferWrite, OffLeavesEveryWorkerAsItIs) {
    CheckChipBeforeWrite = 0;
    ListEveryDifference = 0;
    for (int command : {CommandWrite, CommandProgram, CommandCompare, CommandRead})
        EXPECT_EQ(BankWriteWorker, PlainOf(SaferWorker(command, SaferWriteSettings(),
                                                       BankWriteWorker, BankReadInto, "x")));
    CheckChipBeforeWrite = 1;
    ListEveryDifference = 1;
    EXPECT_EQ(BankWriteWorker, PlainOf(SaferWorker(CommandRead, SaferWriteSettings(),
                                                   BankWriteWorker, BankReadInto, "x")));
    EXPECT_EQ(nullptr, SaferWorker(CommandWrite, SaferWriteSettings(), nullptr, BankReadInto, "x"));
    EXPECT_NE(BankWriteWorker, PlainOf(SaferWorker(CommandCompare, SaferWriteSettings(),
                                                   BankWriteWorker, BankReadInto, "x")));
    CheckChipBeforeWrite = 0;
    ListEveryDifference = 0;
}

// Which of the two plain workers below ran last.
int PlainRan = 0;
void PlainOne(WindowRef) {
    PlainRan = 1;
    EndOperationResult(OperationOutcome::Succeeded);
}
void PlainTwo(WindowRef) {
    PlainRan = 2;
    EndOperationResult(OperationOutcome::Succeeded);
}

TEST(SaferWrite, EachWrappedWorkerRunsTheWorkerItWasGiven) {
    // A worker made for one command and run after another was made runs its own, not the later.
    ListEveryDifference = 1;
    const OperationWorker first =
        SaferWorker(CommandCompare, SaferWriteSettings(), PlainOne, BankReadInto, "one");
    const OperationWorker second =
        SaferWorker(CommandWrite, SaferWriteSettings(), PlainTwo, BankReadInto, "two");
    ASSERT_EQ(nullptr, PlainOf(first));
    first(nullptr);
    EXPECT_EQ(1, PlainRan);
    second(nullptr);
    EXPECT_EQ(2, PlainRan);
    first(nullptr);
    EXPECT_EQ(1, PlainRan);
    ListEveryDifference = 0;
}

INSTANTIATE_TEST_SUITE_P(Models, SaferWriteSim, ::testing::ValuesIn(Models), [](const auto &info) {
    return "Quorvel" + std::to_string(info.param.model);
});
} // namespace
