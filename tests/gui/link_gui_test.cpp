// The programmer link in the real program under Wine: connecting at start-up with the simulator on
// a COM port, the COMMPORT dialog, a port that does not exist, a silent port, and what the settings
// file receives at exit.
#include "gui_session.h"

#include <chrono>

#include "tests/link/pty_peer.h"

namespace {
const unsigned BM_GETCHECK_ = 0x00F0, WM_COMMAND_ = 0x0111, CB_GETCOUNT_ = 0x0146,
               CB_SETCURSEL_ = 0x014E, CBN_SELCHANGE_ = 1, BM_CLICK_ = 0x00F5;
const int OtherPortButton = 106, PortNameBox = 107;
const int ConnectButton = 3001;
const std::string NoLinkStatus =
    "Communication can't be confirmed With Quorvel. Confirm it in the option.";
// Compared whole with the box's text, so the line breaks, the final one included, are part of what
// is tested.
const std::string Message24 =
    "A connected comm port is different from quorvel.\nOr, a power supply or a cable is "
    "unusual.\nSet up a comm port again after you confirm a normality movement.\n";

// Finds a key only at the start of a line, since the search includes the line feed before it; a
// key on the file's very first line would count as missing. Sections are ignored, so the first
// match in the file wins.
std::string IniValue(const std::string &ini, const std::string &key) {
    size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos)
        return "<missing>";
    // Skips the line feed, the key and the equals sign: for CommSpeed, 9 + 2 = 11 characters on
    // from the match is the first digit of the value. The value then runs up to the carriage
    // return.
    at += key.size() + 2;
    return ini.substr(at, ini.find('\r', at) - at);
}

class LinkGui : public GuiSession {
protected:
    static std::vector<std::string> Programmer(int model, int baud) {
        return {"--model", std::to_string(model), "--speed", std::to_string(baud)};
    }
    // The COMMPORT radio button that is checked, or 0.
    int CheckedPortButton(const Window &dialog) {
        for (int id = 100; id <= 105; ++id)
            if (SendMessageTo(Child(dialog, "Button", id), BM_GETCHECK_, 0, 0) == 1)
                return id;
        return 0;
    }
    // Ends the program through its own exit command, because the tests look at what the file holds
    // after a normal exit. A file that can't be read becomes an empty string, which IniValue then
    // reports as "<missing>" for whichever key is asked.
    std::string ExitAndReadSettings() {
        Command(main, IDM_EXIT);
        EXPECT_EQ(WaitForExit(), 0);
        return ReadSettingsFile().value_or("");
    }
};

TEST_F(LinkGui, StartupConnectsWithTheStoredSettings) {
    Start({.simulator = Programmer(22, 19200), .settings = ConnectionSettings(22, "COM1", 19200)});
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    // The simulator's own log shows that the command reached it, which the status text alone would
    // not.
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));

    Command(main, IDM_VERSION);
    Window version = WaitForWindow("#32770", "Version Information");
    EXPECT_EQ(Text(Child(version, "Static", 1016)), "Quorvel-22");
    EXPECT_EQ(Text(Child(version, "Static", 1017)), "Ver. 1.37");
    EXPECT_EQ(Text(Child(version, "Static", 1019)), "COM1 / 19200 Bps");
    PressButton(version, "OK");
    WaitForWindowGone(version);

    std::string ini = ExitAndReadSettings();
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "22");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "19200");
    EXPECT_EQ(IniValue(ini, "RomVersion"), "1.37");
}

// The stored model 22 contradicts the simulator's 33, so a 33 in the file at exit has to come from
// the connection and not from the old settings.
TEST_F(LinkGui, StartupFindsTheModelAndSpeedAndTheFileKeepsThem) {
    Start({.simulator = Programmer(33, 38400), .settings = ConnectionSettings(22)});
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    std::string ini = ExitAndReadSettings();
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "33");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "38400");
    EXPECT_EQ(IniValue(ini, "RomVersion"), "1.58");
}

TEST_F(LinkGui, FirstRunAsksForThePortAndConnectsOnOk) {
    // The sixth button opens port 36.
    Start({.simulator = Programmer(22, 9600), .port = 36, .startup = Startup::None});
    MessageBoxContent created = Answer();
    EXPECT_EQ(created.text, "An initialization file (QVFORWIN.INI) is created. ");

    Window dialog = WaitForWindow("#32770", "Comm Port");
    EXPECT_EQ(Text(ChildByText(dialog, "Static", "Setting Comm Port For Quorvel")),
              "Setting Comm Port For Quorvel");
    // Button ids run in step with the labels: 100 - 99 gives COM1 and 105 - 99 gives COM6.
    for (int id = 100; id <= 105; ++id)
        EXPECT_EQ(Text(Child(dialog, "Button", id)), "COM" + std::to_string(id - 99));
    // OK is pressed below without choosing a button, so this preselection decides which port gets
    // opened.
    EXPECT_EQ(CheckedPortButton(dialog), 105) << "no port name yet";
    PressButton(dialog, "OK");
    WaitForWindowGone(dialog);

    // With Startup::None the test answers the start-up windows itself, so it must also set main
    // before anything uses it.
    main = WaitForMainWindow();
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));
    std::string ini = ExitAndReadSettings();
    // Unescaped, the value is \\.\COM36, the device path form Windows needs for port numbers above
    // 9.
    EXPECT_EQ(IniValue(ini, "CommName"), "\\\\.\\COM36");
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "22");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "9600");
}

TEST_F(LinkGui, ThePortDialogOffersThePortsOfThisPcAndUsesTheOneChosen) {
    // A USB adapter arrives as COM12: no button stands for it. Wine lists it among the PC's
    // ports once the prefix boots with it mapped.
    StartSimulator(Programmer(33, 9600));
    ASSERT_FALSE(HasFatalFailure());
    MapComPort(12, sim.TerminalPath());
    RestartWine();
    MapComPort(12, sim.TerminalPath());
    Launch(Startup::None);
    Answer(); // the settings file notice
    Window dialog = WaitForWindow("#32770", "Comm Port");
    Window names = Child(dialog, "ComboBox", PortNameBox);
    const long long count = SendMessageTo(names, CB_GETCOUNT_, 0, 0);
    int com12 = -1;
    std::vector<std::string> offered;
    for (int i = 0; i < count; ++i) {
        SendMessageTo(names, CB_SETCURSEL_, i, 0);
        offered.push_back(Text(Refresh(names)));
        if (offered.back() == "COM12")
            com12 = i;
    }
    std::string all;
    for (const std::string &o : offered)
        all += "[" + o + "]";
    ASSERT_GE(com12, 0) << "COM12 is not offered: " << all;
    SendMessageTo(names, CB_SETCURSEL_, com12, 0);
    SendMessageTo(dialog, WM_COMMAND_, (CBN_SELCHANGE_ << 16) | PortNameBox,
                  std::stoll(names.handle, nullptr, 16));
    EXPECT_EQ(SendMessageTo(Child(dialog, "Button", OtherPortButton), BM_GETCHECK_, 0, 0), 1);
    EXPECT_EQ(CheckedPortButton(dialog), 0);
    PressButton(dialog, "OK");
    WaitForWindowGone(dialog);

    main = WaitForMainWindow();
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));
    std::string ini = ExitAndReadSettings();
    EXPECT_EQ(IniValue(ini, "CommName"), "COM12");
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "33");
}

TEST_F(LinkGui, ATypedPortNameIsTakenAndAnEmptyOneRefused) {
    Start({.simulator = Programmer(22, 9600), .port = 23, .startup = Startup::None});
    Answer(); // the settings file notice
    Window dialog = WaitForWindow("#32770", "Comm Port");
    Window names = Child(dialog, "ComboBox", PortNameBox);
    Click(Child(dialog, "Button", OtherPortButton));
    WaitUntil(
        [&] {
            return SendMessageTo(Child(dialog, "Button", OtherPortButton), BM_GETCHECK_, 0, 0) == 1;
        },
        "the other port chosen");
    // Nothing typed: OK keeps the dialog open rather than leave the user without a port. Sent,
    // not posted, so that the dialog has answered it when the call returns.
    SendMessageTo(ChildByText(dialog, "Button", "OK"), BM_CLICK_, 0, 0);
    EXPECT_TRUE(Refresh(dialog).visible);
    SetText(names, " com23 ");
    EXPECT_EQ(Text(Refresh(names)), " com23 ");
    PressButton(dialog, "OK");
    WaitForWindowGone(dialog);
    main = WaitForMainWindow();
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));
    std::string ini = ExitAndReadSettings();
    EXPECT_EQ(IniValue(ini, "CommName"), "COM23");
}

TEST_F(LinkGui, FirstRunWithThePortDialogCancelled) {
    Launch(Startup::None);
    Answer(); // the settings file notice
    Window dialog = WaitForWindow("#32770", "Comm Port");
    PressButton(dialog, "Cancel");
    WaitForWindowGone(dialog);
    MessageBoxContent content = Answer();
    EXPECT_EQ(content.text, Message24);
    main = WaitForMainWindow();
    // Polled instead of read once, as the text may be set after the main window appears.
    WaitUntil([&] { return StatusPart(main, 0) == NoLinkStatus; }, "the no-link status");
}

TEST_F(LinkGui, PortThatDoesNotExistThenTheOptionDialogConnectsThroughTheDialog) {
    // Wine links the machine's first serial device to the first free low COM name by itself;
    // COM10 it leaves alone.
    MapComPort(10, "");
    Start({.simulator = Programmer(33, 9600),
           .port = 2,
           .settings = ConnectionSettings(33, "COM10", 9600, "1.00"),
           .startup = Startup::None});
    MessageBoxContent notOpen = Answer();
    EXPECT_EQ(notOpen.text, "Not Open Comm Port.");
    EXPECT_EQ(notOpen.icon, "warning");
    MessageBoxContent message24 = Answer();
    EXPECT_EQ(message24.text, Message24);
    EXPECT_EQ(message24.icon, "warning");
    main = WaitForMainWindow();
    WaitUntil([&] { return StatusPart(main, 0) == NoLinkStatus; }, "the no-link status");

    // Connection confirmation asks for the port even with a settings file; the port name COM10
    // read from the file shows as the other port it is (its fourth character alone would
    // preselect COM1, and OK would then move the user to another port).
    Command(main, IDM_OPTION);
    Window option = WaitForWindow("#32770");
    Click(Child(option, "Button", ConnectButton));
    Window dialog = WaitForWindow("#32770", "Comm Port");
    EXPECT_EQ(CheckedPortButton(dialog), 0);
    EXPECT_EQ(SendMessageTo(Child(dialog, "Button", OtherPortButton), BM_GETCHECK_, 0, 0), 1);
    EXPECT_EQ(Text(Child(dialog, "ComboBox", PortNameBox)), "COM10");
    Click(Child(dialog, "Button", 101));
    EXPECT_EQ(CheckedPortButton(dialog), 101);
    PressButton(dialog, "OK");
    WaitForWindowGone(dialog);
    WaitUntil([&] { return !Refresh(Child(option, "Button", ConnectButton)).enabled; },
              "the connection button disabled once connected");
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));
}

TEST_F(LinkGui, SilentPortGivesMessage24AndTheFileGetsTheLastTry) {
    PtyPeer nothingAttached;
    ASSERT_TRUE(nothingAttached.Open());
    MapComPort(1, nothingAttached.path);
    Start({.settings = ConnectionSettings(22, "COM1", 19200, "1.37"), .startup = Startup::None});
    MessageBoxContent probe = Answer();
    EXPECT_EQ(probe.text, "Confirm communication with Quorvel. ");
    EXPECT_EQ(probe.icon, "warning");
    MessageBoxContent message24 = Answer();
    EXPECT_EQ(message24.text, Message24);
    main = WaitForMainWindow();
    WaitUntil([&] { return StatusPart(main, 0) == NoLinkStatus; }, "the no-link status");
    std::string ini = ExitAndReadSettings();
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "33");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "38400");
    EXPECT_EQ(IniValue(ini, "RomVersion"), "-.--");
}

// A line that babbles (here a trickle of one byte every 40 ms from the first attention command
// on) holds the start-up only for the probe's bound: one probe box that says the line brought
// bytes, then message 24, and the main window.
TEST_F(LinkGui, BabblingLineEndsTheStartupProbeWithinItsBound) {
    const auto start = std::chrono::steady_clock::now();
    Start({.simulator = {"--model", "22", "--speed", "19200", "--babble", "ON=trickle"},
           .settings = ConnectionSettings(22, "COM1", 19200, "1.37"),
           .startup = Startup::None});
    MessageBoxContent probe = Answer("OK", std::chrono::seconds(60));
    EXPECT_EQ(0u, probe.text.find("Confirm communication with Quorvel. ")) << probe.text;
    EXPECT_NE(std::string::npos, probe.text.find("the probe gives up after 10 seconds"))
        << probe.text;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Wine's start takes some seconds of its own beside the bound.
    EXPECT_LT(took, 10.0 + 25.0);
    EXPECT_EQ(Answer().text, Message24);
    main = WaitForMainWindow();
}
} // namespace
