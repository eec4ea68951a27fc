// Windows that fit their screen: a saved place brought into the work area, and the help window's
// size kept in a section of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/settings_file.h"
#include "app/window_settings.h"
#include "platform/ini_file_store.h"

static bool operator==(const WindowRectangle &a, const WindowRectangle &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream &operator<<(std::ostream &out, const WindowRectangle &r) {
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

TEST(WindowsThatFit, ASavedPlaceComesBackInsideTheWorkArea) {
    const WindowRectangle screen800{0, 0, 800, 570}; // 800x600 less a task bar
    struct Case {
        const char *what;
        WindowRectangle saved, placed;
    } cases[] = {
        {"inside stays", {40, 40, 696, 202}, {40, 40, 696, 202}},
        {"saved at 1920x1080, right and below", {1200, 850, 1856, 1012}, {144, 408, 800, 570}},
        {"left and above the screen", {-500, -30, 156, 132}, {0, 0, 656, 162}},
        {"wider than the screen", {100, 100, 1900, 262}, {0, 100, 800, 262}},
        {"taller than the screen", {10, 10, 300, 900}, {10, 0, 300, 570}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitIntoArea(c.saved, screen800), c.placed) << c.what;
    // A second screen to the left: its own coordinates, negative ones included.
    EXPECT_EQ(FitIntoArea({-300, 10, 356, 172}, {-1280, 0, 0, 1024}),
              (WindowRectangle{-656, 10, 0, 172}));
}

TEST(WindowsThatFit, TheHelpWindowOpensAtItsSizeOrTheDefaultNoLargerThanTheScreen) {
    struct Case {
        HelpWindowSize saved;
        WindowRectangle area, place;
    } cases[] = {
        {{}, {0, 0, 1024, 738}, {132, 89, 892, 649}},             // the default, centred
        {{}, {0, 0, 800, 570}, {20, 5, 780, 565}},                // the default fits at 800x600
        {{}, {0, 0, 640, 450}, {0, 0, 640, 450}},                 // cut to a small screen
        {{1000, 700}, {0, 0, 1920, 1050}, {460, 175, 1460, 875}}, // as it was left
        {{1800, 1000}, {0, 0, 1024, 738}, {0, 0, 1024, 738}},     // left on a larger screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpWindowPlace(c.saved, c.area), c.place) << c.saved.width;
}

TEST(WindowsThatFit, TheHelpSizeIsKeptInItsOwnSectionOnceTheHelpHasBeenOpened) {
    std::string path = "/tmp/qv-help-size-" + std::to_string(getpid()) + ".ini";
    std::remove(path.c_str());
    {
        IniFileStore store(path);
        SavedHelpSize = {};
        WriteHelpWindowSettings(store);
    }
    std::ifstream none(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(none), {}).find("HelpWindow"),
              std::string::npos)
        << "no section before the help has been opened";
    {
        IniFileStore store(path);
        SavedHelpSize = {900, 640};
        WriteHelpWindowSettings(store);
        SavedHelpSize = {};
        ReadHelpWindowSettings(store);
        EXPECT_EQ(SavedHelpSize.width, 900);
        EXPECT_EQ(SavedHelpSize.height, 640);
        // A size nothing can be read in is taken as none.
        store.WriteText("HelpWindow", "width", "20");
        ReadHelpWindowSettings(store);
        EXPECT_EQ(SavedHelpSize.width, 0);
    }
    SavedHelpSize = {};
    std::remove(path.c_str());
}
} // namespace
