// The one fixture of the GUI tests: a session of the programmer simulator on a pseudo-terminal
// behind a COM port of the prefix, the settings file and the program itself, all stopped within
// their bounds in TearDown.
//
//   TEST_F(GuiSession, Example) {
//       Start({.simulator = {"--model", "33"}, .settings = ConnectionSettings(33)});
//       Command(main, IDM_BLANK_CHECK);
//       EXPECT_EQ(Answer().text, "Blank Check OK");
//   }
#pragma once
#include "gui_harness.h"

#include <optional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/sim/sim_process.h"

// How a session meets the program's start-up.
enum class Startup {
    None,       // the program is only started; the test reads start-up itself
    MainWindow, // start-up asks nothing: waits for the main window, enabled
    Dismiss,    // answers whatever start-up asks until the main window is enabled
};

struct Session {
    // qvsim's options; empty: no simulator.
    std::vector<std::string> simulator = {};
    // The COM port of the prefix that leads to the simulator.
    int port = 1;
    // When set, qvsim also links this path to its terminal and the port points at the path, so
    // that a simulator started again behind it is the same port to the program.
    std::string link = "";
    // Written as the settings file before the start (none at all otherwise).
    std::optional<std::string> settings = std::nullopt;
    // The program's command line, as Explorer's "Open with" would give it.
    std::vector<std::string> arguments = {};
    Startup startup = Startup::MainWindow;
    Deadline deadline = DefaultDeadline;
};

class GuiSession : public GuiTest {
protected:
    SimProcess sim;
    Window main; // the main window once start-up is through

    void SetUp() override;
    void TearDown() override;

    // The whole session: simulator, port, settings file, program and start-up.
    void Start(const Session &session);
    // Starts qvsim with `options` (and --link `link` when given), its wire log in the test's
    // scratch folder; fails the test when it does not come up.
    void StartSimulator(const std::vector<std::string> &options, const std::string &link = "");
    // Starts the program with `arguments` and meets its start-up as asked; sets `main` unless
    // `how` is None.
    void Launch(Startup how = Startup::MainWindow, Deadline deadline = DefaultDeadline,
                const std::vector<std::string> &arguments = {});
    // As the harness's, and the port is put back out of the prefix's port table at TearDown.
    void MapComPort(int n, const std::string &target);

    // The settings file's connection part as the program writes it.
    static std::string ConnectionSettings(int model, const std::string &port = "COM1",
                                          int speed = 9600, const std::string &rom = "0.00");
    // A fresh, empty folder for this test's files: <build>/tests/gui/<kind>-scratch/<test>.
    std::string ScratchFolder(const std::string &kind);

    // --- what the program shows, as every device test reads it ---
    // A message box of the program: the progress window has the same class and caption but no
    // buttons (and while it closes, no children at all); the file and edit dialogs hold their own
    // controls.
    std::optional<Window> FindBox();
    std::optional<Window> FindProgress();
    // Reads the next box, presses `button` and waits for the box to go.
    MessageBoxContent Answer(const std::string &button = "OK", Deadline deadline = DefaultDeadline);
    std::string Status();
    void WaitForStatus(const std::string &text, Deadline deadline = DefaultDeadline);
    // The main window enabled again and no progress window left.
    void ExpectMainWindowBack();

private:
    std::vector<int> mappedPorts_;
};
