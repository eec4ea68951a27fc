// Clear over a real pseudo-terminal against the programmer simulator: the image is erased, and the
// programmer's buffer with "CL" on the models that have one, with a bounded wait for its answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/settings_store.h"
#include "buffer/edit_commands.h"
#include "buffer/image_buffer.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "platform/ini_file_store.h"
#include "tests/sim/sim_process.h"
#include "tests/support/recording_ui.h"
#include "tests/support/process_state.h"

namespace {
using namespace std::chrono_literals;

// Runs the clear command against a simulator process and judges it by its return value, the image,
// the simulator's log and what the recording user interface was asked to show. Connect starts the
// simulator, stores its terminal path in ChosenPath and opens the link, during which ChooseSimPort
// supplies that path in place of a user's choice. The fixture shares process-wide state with the
// code under test, so it resets that state before and after a test.
std::string ChosenPath;
int ChooseSimPort(WindowRef, std::string &name) {
    name = ChosenPath;
    return 1;
}

size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    // The search goes on one character after each match, so overlapping matches count as well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ClearOverSim : public testing::Test {
protected:
    SimProcess sim;
    RecordingUi ui;
    std::unique_ptr<IniFileStore> store;
    // Starts as zeros, so an image full of FF can't be mistaken for one that was never touched.
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, 0x00);

    void SetUp() override {
        ResetProcessState();
        ui.Reset();
        SetUi(&ui);
        SetPortChooser(ChooseSimPort);
        std::string iniPath = SimTempPath("clear.ini");
        // Settings left in the file by an earlier run would otherwise be read by this one.
        std::filesystem::remove(iniPath);
        store = std::make_unique<IniFileStore>(iniPath);
        SetSettings(store.get());
        ImageBuffer = image.data();
    }
    void TearDown() override {
        ResetProcessState();
        sim.Stop();
    }
    // The path has to be stored before ConnectProgrammer runs, since the chooser hands out
    // whatever ChosenPath holds at that moment. The extra arguments are added after the model,
    // such as the busy time.
    void Connect(int model, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--model", std::to_string(model)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.Start(args, SimTempPath("wire.log"))) << sim.Error();
        ChosenPath = sim.TerminalPath();
        LinkConfirmed = ConnectProgrammer(nullptr);
        ASSERT_EQ(LinkConfirmed, 1);
        ASSERT_EQ(ProgrammerModel, model);
    }
    bool ImageErased() const {
        return std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0xFF; });
    }
};
} // namespace

TEST_F(ClearOverSim, SendsCLOnceToTheModelsWithABuffer) {
    for (int model : {22, 33}) {
        SCOPED_TRACE(model);
        // SetUp and TearDown are called here for each model besides the framework's own calls
        // around the test, so both must stand being repeated.
        SetUp();
        Connect(model);
        EXPECT_EQ(ClearImageAndProgrammer(nullptr), ProgrammerClear::Answered);
        EXPECT_TRUE(ImageErased());
        // The simulator is a separate process and may write its log a little later, hence a wait
        // of up to three seconds.
        EXPECT_TRUE(sim.WaitForLog("CMD CL", 3s));
        CloseProgrammerPort();
        // The log is counted after the simulator has stopped, when a second command can no longer
        // be added to it.
        sim.Stop();
        EXPECT_EQ(Count(sim.ReadLog(), "CMD CL"), 1u) << sim.ReadLog();
        EXPECT_TRUE(ui.BoxTexts().empty());
        EXPECT_EQ(ui.ProgressTexts(), std::vector<std::string>{ClearProgrammerText});
        TearDown();
    }
}

TEST_F(ClearOverSim, SendsNothingToAQuorvel11) {
    Connect(11);
    // Connecting may already have logged commands, so the count before the clear is compared with
    // the count after it.
    std::string before = sim.ReadLog();
    EXPECT_EQ(ClearImageAndProgrammer(nullptr), ProgrammerClear::NotSent);
    EXPECT_TRUE(ImageErased());
    EXPECT_TRUE(ui.ProgressTexts().empty());
    CloseProgrammerPort();
    sim.Stop();
    EXPECT_EQ(Count(sim.ReadLog(), "CMD "), Count(before, "CMD ")) << sim.ReadLog();
}

TEST_F(ClearOverSim, WithoutALinkOnlyTheImageIsErased) {
    LinkConfirmed = 0;
    // Model 33 does get the command when linked, so the missing link alone accounts for NotSent
    // here.
    ProgrammerModel = 33;
    EXPECT_EQ(ClearImageAndProgrammer(nullptr), ProgrammerClear::NotSent);
    EXPECT_TRUE(ImageErased());
    EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(ClearOverSim, WaitsForABusyProgrammerButNotForEver) {
    // The busy time of 400 lies between the two bounds used below: a wait of 5000 outlasts it and
    // a wait of 100 runs out first.
    Connect(33, {"--busy", "400"});
    EXPECT_EQ(ClearImageAndProgrammer(nullptr, 5000), ProgrammerClear::Answered)
        << "a programmer still clearing is waited for";
    EXPECT_EQ(ClearImageAndProgrammer(nullptr, 100), ProgrammerClear::NoAnswer)
        << "one that stays silent beyond the bound is given up";
    EXPECT_TRUE(ImageErased());
    EXPECT_TRUE(ui.BoxTexts().empty()) << "the caller tells the user in its own words";
}
