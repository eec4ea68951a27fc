// The harness's own waits against a real window of the program: a look that finds nothing yet is
// "not yet" until the deadline, and a wait that runs out says once what it last saw.
#include "gui_session.h"

#include <gtest/gtest-spi.h>

namespace {

class HarnessGui : public GuiSession {
protected:
    // The program's first box (no settings file yet): a window of the program without a status
    // bar, which stays until it is answered.
    Window FirstBox() {
        Launch(Startup::None);
        return WaitForWindow("#32770", "Quorvel for Win32");
    }
};

TEST_F(HarnessGui, AWaitTakesAChildNotMadeYetAsNotYet) {
    Window box = FirstBox();
    ASSERT_FALSE(box.handle.empty());
    int polls = 0;
    bool held = WaitUntil(
        [&] {
            ++polls;
            // The first looks find no status bar: "not yet", even where the condition says yes.
            if (polls < 3)
                return Child(box, "msctls_statusbar32").handle.empty();
            return !Child(box, "Button").handle.empty();
        },
        "the box's button");
    EXPECT_TRUE(held);
    EXPECT_GE(polls, 3);
}

TEST_F(HarnessGui, AWaitThatRunsOutFailsOnceAndSaysWhatItLastSaw) {
    main = FirstBox();
    ASSERT_FALSE(main.handle.empty());
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter capture(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        WaitForStatus(" NEC   uPD27C256", Deadline(1500));
    }
    ASSERT_EQ(failures.size(), 1);
    std::string report = failures.GetTestPartResult(0).message();
    EXPECT_NE(report.find("timed out waiting for status part 0"), std::string::npos) << report;
    EXPECT_NE(report.find("last miss: no child msctls_statusbar32"), std::string::npos) << report;
    EXPECT_NE(report.find("the program: still running"), std::string::npos) << report;
    EXPECT_NE(report.find(main.handle + " #32770 \"Quorvel for Win32\""), std::string::npos)
        << report;
}

} // namespace
