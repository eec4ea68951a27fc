// The programmer link in the real program under Wine: connecting at start-up with the simulator on
// a COM port, the COMMPORT dialog, a port that does not exist, a silent port, and what the settings
// file receives at exit.
#include "gui_harness.h"

#include "tests/link/pty_peer.h"
#include "tests/sim/sim_process.h"

namespace {
const unsigned BM_GETCHECK_ = 0x00F0;
const int CommandExit = 14, CommandOption = 17, CommandVersion = 40003;
const int ConnectButton = 3001;
const std::string NoLinkStatus =
    "Communication can't be confirmed With Quorvel. Confirm it in the option.";
const std::string Message24 =
    "A connected comm port is different from quorvel.\nOr, a power supply or a cable is "
    "unusual.\nSet up a comm port again after you confirm a normality movement.\n";

std::string IniValue(const std::string &ini, const std::string &key) {
    size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos)
        return "<missing>";
    at += key.size() + 2;
    return ini.substr(at, ini.find('\r', at) - at);
}

class LinkGui : public GuiTest {
protected:
    SimProcess sim;

    void TearDown() override {
        GuiTest::TearDown();
        sim.Stop();
    }
    void StartSim(int model, int baud) {
        ASSERT_TRUE(sim.Start({"--model", std::to_string(model), "--speed", std::to_string(baud)},
                              SimTempPath("wire.log")))
            << sim.Error();
    }
    // The next message box: its content, after pressing OK.
    MessageBoxContent AnswerBox() {
        Window box = WaitForWindow("#32770", "Quorvel for Win32");
        MessageBoxContent content = ReadMessageBox(box);
        PressButton(box, "OK");
        WaitForWindowGone(box);
        return content;
    }
    // The COMMPORT radio button that is checked, or 0.
    int CheckedPortButton(const Window &dialog) {
        for (int id = 100; id <= 105; ++id)
            if (SendMessageTo(Child(dialog, "Button", id), BM_GETCHECK_, 0, 0) == 1)
                return id;
        return 0;
    }
    std::string ExitAndReadSettings(const Window &main) {
        Command(main, CommandExit);
        EXPECT_EQ(WaitForExit(), 0);
        return ReadSettingsFile().value_or("");
    }
};

TEST_F(LinkGui, StartupConnectsWithTheStoredSettings) {
    StartSim(22, 19200);
    MapComPort(1, sim.TerminalPath());
    WriteSettingsFile("[ConnectQuorvel]\r\nUserQuorvel=22\r\nRomVersion=0.00\r\n"
                      "[CommPort]\r\nCommName=COM1\r\nCommSpeed=19200\r\n");
    StartProgram();
    Window main = WaitForMainWindow();
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));

    Command(main, CommandVersion);
    Window version = WaitForWindow("#32770", "Version Information");
    EXPECT_EQ(Text(Child(version, "Static", 1016)), "Quorvel-22");
    EXPECT_EQ(Text(Child(version, "Static", 1017)), "Ver. 1.37");
    EXPECT_EQ(Text(Child(version, "Static", 1019)), "COM1 / 19200 Bps");
    PressButton(version, "OK");
    WaitForWindowGone(version);

    std::string ini = ExitAndReadSettings(main);
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "22");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "19200");
    EXPECT_EQ(IniValue(ini, "RomVersion"), "1.37");
}

TEST_F(LinkGui, StartupFindsTheModelAndSpeedAndTheFileKeepsThem) {
    StartSim(33, 38400);
    MapComPort(1, sim.TerminalPath());
    WriteSettingsFile("[ConnectQuorvel]\r\nUserQuorvel=22\r\nRomVersion=0.00\r\n"
                      "[CommPort]\r\nCommName=COM1\r\nCommSpeed=9600\r\n");
    StartProgram();
    Window main = WaitForMainWindow();
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    std::string ini = ExitAndReadSettings(main);
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "33");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "38400");
    EXPECT_EQ(IniValue(ini, "RomVersion"), "1.58");
}

TEST_F(LinkGui, FirstRunAsksForThePortAndConnectsOnOk) {
    StartSim(22, 9600);
    // The sixth button opens port 36.
    MapComPort(36, sim.TerminalPath());
    StartProgram();
    MessageBoxContent created = AnswerBox();
    EXPECT_EQ(created.text, "An initialization file (QVFORWIN.INI) is created. ");

    Window dialog = WaitForWindow("#32770", "Comm Port");
    EXPECT_EQ(Text(ChildByText(dialog, "Static", "Setting Comm Port For Quorvel")),
              "Setting Comm Port For Quorvel");
    for (int id = 100; id <= 105; ++id)
        EXPECT_EQ(Text(Child(dialog, "Button", id)), "COM" + std::to_string(id - 99));
    EXPECT_EQ(CheckedPortButton(dialog), 105) << "no port name yet";
    PressButton(dialog, "OK");
    WaitForWindowGone(dialog);

    Window main = WaitForMainWindow();
    EXPECT_NE(StatusTexts(main).at(0), NoLinkStatus);
    EXPECT_TRUE(sim.WaitForLog("VR", std::chrono::seconds(10)));
    std::string ini = ExitAndReadSettings(main);
    EXPECT_EQ(IniValue(ini, "CommName"), "\\\\.\\COM36");
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "22");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "9600");
}

TEST_F(LinkGui, FirstRunWithThePortDialogCancelled) {
    StartProgram();
    AnswerBox(); // the settings file notice
    Window dialog = WaitForWindow("#32770", "Comm Port");
    PressButton(dialog, "Cancel");
    WaitForWindowGone(dialog);
    MessageBoxContent content = AnswerBox();
    EXPECT_EQ(content.text, Message24);
    Window main = WaitForMainWindow();
    WaitUntil([&] { return StatusTexts(main).at(0) == NoLinkStatus; }, "the no-link status");
}

TEST_F(LinkGui, PortThatDoesNotExistThenTheOptionDialogConnectsThroughTheDialog) {
    StartSim(33, 9600);
    MapComPort(2, sim.TerminalPath());
    // Wine links the machine's first serial device to the first free low COM name by itself;
    // COM10 it leaves alone.
    MapComPort(10, "");
    WriteSettingsFile("[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.00\r\n"
                      "[CommPort]\r\nCommName=COM10\r\nCommSpeed=9600\r\n");
    StartProgram();
    MessageBoxContent notOpen = AnswerBox();
    EXPECT_EQ(notOpen.text, "Not Open Comm Port.");
    EXPECT_EQ(notOpen.icon, "warning");
    MessageBoxContent message24 = AnswerBox();
    EXPECT_EQ(message24.text, Message24);
    EXPECT_EQ(message24.icon, "warning");
    Window main = WaitForMainWindow();
    WaitUntil([&] { return StatusTexts(main).at(0) == NoLinkStatus; }, "the no-link status");

    // Connection confirmation asks for the port even with a settings file; the port name COM10
    // read from the file preselects COM1 by its fourth character.
    Command(main, CommandOption);
    Window option = WaitForWindow("#32770");
    Click(Child(option, "Button", ConnectButton));
    Window dialog = WaitForWindow("#32770", "Comm Port");
    EXPECT_EQ(CheckedPortButton(dialog), 100);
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
    WriteSettingsFile("[ConnectQuorvel]\r\nUserQuorvel=22\r\nRomVersion=1.37\r\n"
                      "[CommPort]\r\nCommName=COM1\r\nCommSpeed=19200\r\n");
    StartProgram();
    MessageBoxContent probe = AnswerBox();
    EXPECT_EQ(probe.text, "Confirm communication with Quorvel. ");
    EXPECT_EQ(probe.icon, "warning");
    MessageBoxContent message24 = AnswerBox();
    EXPECT_EQ(message24.text, Message24);
    Window main = WaitForMainWindow();
    WaitUntil([&] { return StatusTexts(main).at(0) == NoLinkStatus; }, "the no-link status");
    std::string ini = ExitAndReadSettings(main);
    EXPECT_EQ(IniValue(ini, "UserQuorvel"), "33");
    EXPECT_EQ(IniValue(ini, "CommSpeed"), "38400");
    EXPECT_EQ(IniValue(ini, "RomVersion"), "-.--");
}
} // namespace
