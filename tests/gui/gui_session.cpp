// The GUI session fixture: simulator, COM port, settings file and program for each test.
#include "gui_session.h"

#include <algorithm>
#include <cstdlib>

#include "buffer/buffer_view_ids.h"
#include "files/file_dialog_ids.h"
#include "resources/resource_ids.h"

// Brings up one test's world in a fixed order and reads the program's windows back. A session
// starts the simulator first, since the COM port may need its terminal path, then maps the port,
// writes the settings and launches the program. The main window found at launch is kept in `main`,
// which the status and window checks then use. Ports mapped on the way are remembered so that the
// teardown can undo them.
void GuiSession::SetUp() {
    GuiTest::SetUp();
    main = {};
    mappedPorts_.clear();
}

void GuiSession::TearDown() {
    GuiTest::TearDown();
    sim.Stop();
    // Leave the prefix's port table as the next test expects it: no port leads anywhere.
    for (int n : mappedPorts_)
        UnmapComPort(n);
    mappedPorts_.clear();
    main = {};
}

void GuiSession::Start(const Session &session) {
    if (!session.simulator.empty()) {
        StartSimulator(session.simulator, session.link);
        // An ASSERT in a called helper returns only from that helper, so the failure has to be
        // looked for here; otherwise a port would be mapped to a simulator that never came up.
        if (HasFatalFailure())
            return;
        MapComPort(session.port, session.link.empty() ? sim.TerminalPath() : session.link);
    }
    if (session.settings)
        WriteSettingsFile(*session.settings);
    Launch(session.startup, session.deadline, session.arguments);
}

void GuiSession::StartSimulator(const std::vector<std::string> &options, const std::string &link) {
    std::vector<std::string> args = options;
    if (!link.empty())
        args.insert(args.end(), {"--link", link});
    ASSERT_TRUE(sim.Start(args, SimTempPath("wire.log"))) << sim.Error();
}

void GuiSession::Launch(Startup how, Deadline deadline, const std::vector<std::string> &arguments) {
    StartProgram(arguments);
    if (HasFatalFailure())
        return;
    // With None, `main` stays the empty window from SetUp, so a test must set it itself before
    // using calls that read it.
    switch (how) {
    case Startup::None:
        break;
    case Startup::MainWindow:
        main = WaitForMainWindow(deadline);
        break;
    case Startup::Dismiss:
        main = DismissStartupDialogs(deadline);
        break;
    }
}

void GuiSession::MapComPort(int n, const std::string &target) {
    GuiTest::MapComPort(n, target);
    // Each number is kept once, so a port mapped again to another target is still unmapped a
    // single time.
    if (std::find(mappedPorts_.begin(), mappedPorts_.end(), n) == mappedPorts_.end())
        mappedPorts_.push_back(n);
}

std::string GuiSession::ConnectionSettings(int model, const std::string &port, int speed,
                                           const std::string &rom) {
    // The text ends with a line end, so a caller can append a further section directly, as in
    // ConnectionSettings(33) + "[UserSelectDevice]\r\n".
    return "[ConnectQuorvel]\r\nUserQuorvel=" + std::to_string(model) + "\r\nRomVersion=" + rom +
           "\r\n[CommPort]\r\nCommName=" + port + "\r\nCommSpeed=" + std::to_string(speed) + "\r\n";
}

std::string GuiSession::ScratchFolder(const std::string &kind) {
    // Only the test's name goes into the path, not its suite's: tests of the same name need
    // different kinds, and a second call with the same kind empties the folder again.
    std::string dir = std::string(QV_BINARY_DIR) + "/tests/gui/" + kind + "-scratch/" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    return dir;
}

std::optional<Window> GuiSession::FindBox() {
    for (const Window &w : TopLevelWindows()) {
        if (!w.visible || w.className != "#32770" || w.title != "Quorvel for Win32")
            continue;
        // Both flags gather over all the children before the decision, because a dialog's own
        // control may come after its buttons.
        bool button = false, dialog = false;
        for (const Window &c : Children(w)) {
            button = button || (c.className == "Button" && c.visible);
            dialog = dialog || c.id == IDC_PROGRESS_TEXT || c.id == IDC_EDIT_OK ||
                     c.id == IDC_EDIT_FIELD1 ||
                     (c.id >= IDC_FILE_FORMAT_INTEL && c.id <= IDC_FILE_FORMAT_BINARY);
        }
        if (button && !dialog)
            return w;
    }
    return std::nullopt;
}

std::optional<Window> GuiSession::FindProgress() {
    for (const Window &w : TopLevelWindows())
        if (w.visible && w.className == "#32770" && w.title == "Quorvel for Win32")
            for (const Window &c : Children(w))
                if (c.className == "Static" && c.id == IDC_PROGRESS_TEXT)
                    return w;
    return std::nullopt;
}

MessageBoxContent GuiSession::Answer(const std::string &button, Deadline deadline) {
    std::optional<Window> box;
    WaitUntil([&] { return (box = FindBox()).has_value(); }, "a message box", deadline);
    // After a timeout there is no box to read; the empty content lets the caller's comparison run
    // without dereferencing nothing.
    if (!box)
        return {};
    // The text has to be read before the button closes the box. Waiting for it to go keeps a
    // following Answer from finding the same box again.
    MessageBoxContent content = ReadMessageBox(*box);
    PressButton(*box, button);
    WaitForWindowGone(*box);
    return content;
}

std::string GuiSession::Status() {
    std::vector<std::string> texts = StatusTexts(main);
    return texts.empty() ? std::string() : texts[0];
}

void GuiSession::WaitForStatus(const std::string &text, Deadline deadline) {
    // The main window shows before its status bar is made, and start-up goes on to the port
    // behind it: until the bar is there, a look finds nothing, which is "not yet".
    std::optional<std::string> last;
    WaitUntil(
        [&] {
            std::vector<std::string> texts = StatusTexts(main);
            if (texts.empty()) {
                // Forgets an earlier reading, so the timeout report doesn't quote a status that is
                // no longer there.
                last.reset();
                return false;
            }
            last = texts[0];
            // The whole text must match, spaces included: " AMD   Am27C512" and " AMD  Am27C512"
            // are different statuses.
            return *last == text;
        },
        "status part 0 \"" + text + "\"", deadline,
        [&] {
            return (last ? "status part 0 \"" + *last + "\"" : std::string("no status read")) +
                   WhatTheProgramShows();
        });
}

void GuiSession::ExpectMainWindowBack() {
    WaitUntil([&] { return Refresh(main).enabled; }, "the main window enabled");
    // A single look without a wait: the progress window must already be gone once the main window
    // is enabled.
    EXPECT_FALSE(FindProgress().has_value());
}
