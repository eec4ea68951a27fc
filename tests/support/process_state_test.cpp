// The one reset of the tests: what one run leaves behind in any subsystem's state, the next
// fixture does not meet.
#include "tests/support/process_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devices/range_dialog.h"
#include "platform/ini_file_store.h"

namespace {
class ProcessStateReset : public testing::Test {
protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(ProcessStateReset, SaferWriteKeysOnceReadAreForgotten) {
    // A file that held the keys has them written again; after the reset a file without them
    // keeps only its usual sections.
    const std::string heldPath = testing::TempDir() + "process_state_held.ini";
    const std::string freshPath = testing::TempDir() + "process_state_fresh.ini";
    std::remove(heldPath.c_str());
    std::remove(freshPath.c_str());
    IniFileStore held(heldPath);
    ASSERT_TRUE(held.WriteText("SaferWrite", "CheckBeforeWrite", "0"));
    ReadSaferWriteSettings(held);
    ResetProcessState();
    IniFileStore fresh(freshPath);
    WriteSaferWriteSettings(fresh);
    EXPECT_EQ("absent", fresh.ReadText("SaferWrite", "CheckBeforeWrite", "absent", 8));
}

TEST_F(ProcessStateReset, AConnectionThatToldItsFailureIsForgotten) {
    SetPortChooser([](WindowRef, std::string &name) {
        name = "COM9";
        return 1;
    });
    SetPortOpener([](const std::string &) { return std::unique_ptr<SerialPort>(); });
    SetReplyWaitLimit(5);
    ASSERT_EQ(0, ConnectProgrammer(nullptr));
    ASSERT_TRUE(ConnectionTold());
    ResetProcessState();
    EXPECT_FALSE(ConnectionTold());
    EXPECT_EQ(ReplyWaitLimitMs, ReplyWaitLimit());
    EXPECT_FALSE(HasLastLink());
    // No chooser: asking counts as cancelled, and nothing is told.
    EXPECT_EQ(0, ConnectProgrammer(nullptr));
    EXPECT_FALSE(ConnectionTold());
}

TEST_F(ProcessStateReset, TheDialogsMemoryAndTheLinkAreAsAtStartUp) {
    OperationRange.DeviceStart = 0x100;
    OperationRange.DeviceEnd = 0x1FF;
    OpenRangeDialog(KindWrite);
    MakerIndex = 3;
    SavedSelected = 1;
    CommName = "COM7";
    ProgrammerModel = 11;
    DeferImageErase();
    ResetProcessState();
    EXPECT_EQ(0u, DeviceState.RangeBeforeDialog.DeviceEnd);
    EXPECT_EQ(0, MakerIndex);
    EXPECT_EQ(0, SavedSelected);
    EXPECT_EQ("", CommName);
    EXPECT_EQ(22, ProgrammerModel);
    EXPECT_FALSE(ImageErasePending);
    EXPECT_EQ(0u, Buffer.blocksPending);
    EXPECT_EQ(1, ImageChanged.load());
}
} // namespace
