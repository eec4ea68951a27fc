// Connecting and probing over the in-process simulator port, with a programmer of a given model
// and speed on it; a scripted port where a test needs replies no programmer gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "files/file_settings.h"
#include "files/file_state.h"
#include "devices/programmer_link.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "operations/frame/reply_fields.h"
#include "platform/ini_file_store.h"
#include "sim/sim_port.h"
#include "tests/link/fake_port.h"
#include "tests/support/process_state.h"

namespace {
// The programmer attached to every port the connection opens: the simulator, at its own speed.
SimConfig *Programmer = nullptr;
// Borrowed: the link owns the port, so this pointer may be used only while the link keeps it open.
// It stays null as long as the opener has made no port, which the tests of a cancelled chooser
// rely on.
SimPort *OpenedPort = nullptr;
bool PortOpens = true;
// Noted before PortOpens is looked at, so it holds the name asked for even when the opening fails.
std::string OpenedName;

// Stands in for the real opener and takes its behaviour from the variables above. It reads
// *Programmer at the moment of opening, so a test has to set up its programmer before it connects.
std::unique_ptr<SerialPort> OpenSimulator(const std::string &name) {
    OpenedName = name;
    if (!PortOpens)
        return nullptr;
    auto port = std::make_unique<SimPort>(*Programmer);
    OpenedPort = port.get();
    return port;
}

int ChosenButtonAnswer = 1;
// The name the chooser was offered. A test that clears it first can tell from an empty text that
// nobody was asked.
std::string ChooserSaw;
// An answer other than 0 accepts and puts COM4 in place of the offered name; 0 cancels and leaves
// the name as it was.
int ChoosePortForTest(WindowRef, std::string &name) {
    ChooserSaw = name;
    if (ChosenButtonAnswer)
        name = "COM4";
    return ChosenButtonAnswer;
}

// A programmer of that model at that speed, with the firmware text every case expects back.
SimConfig Quorvel(int model, int baud) {
    SimConfig config;
    config.model = model;
    config.speed = baud;
    config.firmware = "1.58";
    return config;
}

// Gives each test fresh process state, an empty settings file, a recording user interface and a
// Quorvel-22 at 9600 behind the opener. Tests that loop over cases call SetUp and TearDown
// themselves, on top of the framework's calls, so both must bear being run repeatedly.
class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        // The process id keeps test programs running side by side out of each other's file. Tests
        // in one process share the name, which is why the file is removed before the store is
        // made.
        iniPath = std::filesystem::temp_directory_path() /
                  ("link_connection_" + std::to_string(::getpid()) + ".ini");
        std::filesystem::remove(iniPath);
        store = std::make_unique<IniFileStore>(iniPath.string());
        // A plain pointer is handed over, so the fixture stays the owner and the store must live
        // as long as the settings are used.
        SetSettings(store.get());
        ui.Clear();
        SetUi(&ui);
        SetPortOpener(OpenSimulator);
        SetPortChooser(ChoosePortForTest);
        SetKeysReadWithConnection(FileSettingsKeys());
        programmer = Quorvel(22, 9600);
        // Points at the member itself, so a test that assigns to programmer after SetUp changes
        // what the next opened port is attached to.
        Programmer = &programmer;
        PortOpens = true;
        ChosenButtonAnswer = 1;
        OpenedPort = nullptr;
        // With a settings file present the port name comes from it; with 0 here the port chooser
        // is asked.
        SettingsFilePresent = 1;
        CommName = "COM1";
    }
    void TearDown() override {
        ResetProcessState();
        std::filesystem::remove(iniPath);
    }
    void Store(const char *section, const char *key, const std::string &value) {
        store->WriteText(section, key, value);
    }
    // Each try of the probe begins with a bare line end, so counting those writes counts the
    // tries: "\r\n", ON, VR, 33 is one. It reads OpenedPort and so needs a link that is still
    // open.
    int Tries() const {
        int tries = 0;
        for (const std::string &w : OpenedPort->Writes())
            tries += w == "\r\n";
        return tries;
    }

    std::filesystem::path iniPath;
    std::unique_ptr<IniFileStore> store;
    RecordingUi ui;
    SimConfig programmer = Quorvel(22, 9600);
};

TEST_F(Connection, StoredSettingsThatMatchConnectAtTheFirstTry) {
    Store("ConnectQuorvel", "UserQuorvel", "22");
    // An old version on purpose: it must give way to the 1.58 that the programmer answers, from
    // which the number 158 is made.
    Store("ConnectQuorvel", "RomVersion", "1.00");
    Store("CommPort", "CommName", "COM3");
    Store("CommPort", "CommSpeed", "19200");
    Store("UserWorkFolder", "folder_name", "C:\\work");
    programmer.speed = 19200;
    ASSERT_EQ(1, ConnectProgrammer(nullptr));
    EXPECT_EQ("COM3", OpenedName);
    EXPECT_EQ(1, Tries());
    EXPECT_EQ(1, UsedStoredLinkSettings);
    EXPECT_EQ(22, ProgrammerModel);
    EXPECT_EQ(19200, CommSpeed);
    EXPECT_EQ("Quorvel-22", ModelName);
    EXPECT_EQ("1.58", RomVersion);
    EXPECT_EQ(158, FirmwareHundredths);
    EXPECT_EQ("C:\\work", WorkFolder);
    ASSERT_FALSE(OpenedPort->LinesSet().empty());
    // Models 22 and 33 run with the hardware handshake, a Quorvel-11 with XON/XOFF; the stored
    // model decides which is set for the first try.
    EXPECT_TRUE(OpenedPort->LinesSet()[0].hardwareHandshake);
    EXPECT_FALSE(OpenedPort->LinesSet()[0].xonXoffOutput);
    ASSERT_EQ(1u, OpenedPort->TimeoutsSet().size());
    EXPECT_EQ(50, OpenedPort->TimeoutsSet()[0].readWaitMs);
    EXPECT_EQ(5, OpenedPort->TimeoutsSet()[0].writePerByteMs);
    EXPECT_EQ(50, OpenedPort->TimeoutsSet()[0].writeConstantMs);
    EXPECT_EQ(OpenedPort, LinkPort());
    EXPECT_TRUE(ui.Boxes().empty());
    // Success shows no box and only empties status field 0.
    ASSERT_EQ(1u, ui.StatusTexts().size());
    EXPECT_EQ(0, ui.StatusTexts()[0].first);
    EXPECT_EQ("", ui.StatusTexts()[0].second);
    // The whole conversation of a successful try: a line end, the attention command, the version
    // query, then the model query.
    std::vector<std::string> expected = {"\r\n", "ON\r\n", "VR\r\n", "33\r\n"};
    EXPECT_EQ(expected, OpenedPort->Writes());
}

// After the stored pair come up to four more tries: the Quorvel-11 line at 9600, then the line of
// models 22 and 33 at 9600, 19200 and 38400. With 22 at 9600 stored and a 22 at 38400 attached,
// the first four get no answer and the fifth does.
TEST_F(Connection, ProbeTriesTheFixedListUntilOneAnswers) {
    struct Case {
        int storedModel, storedBaud; // 0 model: key missing
        int model, baud;             // the programmer attached
        int tries, usedStored, endModel, endBaud;
        const char *endName;
    } cases[] = {
        {22, 19200, 22, 19200, 1, 1, 22, 19200, "Quorvel-22"},
        {22, 9600, 22, 38400, 5, 0, 22, 38400, "Quorvel-22"},
        {22, 9600, 11, 9600, 2, 0, 11, 9600, "Quorvel**"},
        {33, 19200, 33, 9600, 3, 0, 33, 9600, "Quorvel-33"},
        {22, 38400, 33, 19200, 4, 0, 33, 19200, "Quorvel-33"},
        {33, 38400, 22, 9600, 3, 0, 22, 9600, "Quorvel-22"},
        {11, 38400, 11, 9600, 1, 1, 11, 9600, "Quorvel**"}, // the stored speed is not used for 11
        {0, 0, 22, 9600, 1, 1, 22, 9600, "Quorvel-22"},     // defaults: 22 at 9600
        {11, 9600, 22, 19200, 4, 0, 22, 19200, "Quorvel-22"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedModel << "@" << c.storedBaud << " finds "
                                        << c.model << "@" << c.baud);
        // The framework has run SetUp once already, but every row needs an empty settings file and
        // a fresh record of boxes and ports. The TearDown at the end of the loop body is its
        // counterpart.
        SetUp();
        if (c.storedModel) {
            Store("ConnectQuorvel", "UserQuorvel", std::to_string(c.storedModel));
            Store("CommPort", "CommSpeed", std::to_string(c.storedBaud));
        }
        programmer = Quorvel(c.model, c.baud);
        ASSERT_EQ(1, ConnectProgrammer(nullptr));
        EXPECT_EQ(c.tries, Tries());
        EXPECT_EQ(c.usedStored, UsedStoredLinkSettings);
        EXPECT_EQ(c.endModel, ProgrammerModel);
        EXPECT_EQ(c.endBaud, CommSpeed);
        EXPECT_EQ(c.endName, ModelName);
        EXPECT_EQ("1.58", RomVersion);
        // Each try sets the line anew, so the last setting is the one the programmer answered on.
        const PortLine &line = OpenedPort->LinesSet().back();
        EXPECT_EQ(c.baud, line.baud);
        EXPECT_EQ(c.model == 11, line.xonXoffOutput);
        EXPECT_EQ(c.model != 11, line.hardwareHandshake);
        EXPECT_EQ(c.model == 11, line.setXonXoffChars);
        // The time-outs are set once, not again between tries.
        EXPECT_EQ(1u, OpenedPort->TimeoutsSet().size());
        EXPECT_TRUE(ui.Boxes().empty());
        TearDown();
    }
}

TEST_F(Connection, NothingAttachedFailsAfterFiveTriesAndClosesThePort) {
    programmer.speed = 1; // never matches
    Store("ConnectQuorvel", "UserQuorvel", "22");
    Store("ConnectQuorvel", "RomVersion", "1.20");
    Store("CommPort", "CommSpeed", "19200");
    // A made-up handle that is only compared, to show that the box belongs to the window given by
    // the caller.
    WindowRef owner = reinterpret_cast<WindowRef>(0x77);
    EXPECT_EQ(0, ConnectProgrammer(owner));
    EXPECT_EQ(nullptr, LinkPort());
    EXPECT_EQ(0, UsedStoredLinkSettings);
    EXPECT_EQ("-.--", RomVersion);
    // Model and speed keep the values of the fifth and last try, not the stored ones. A later
    // reconnect must therefore not take them for a link that was found.
    EXPECT_EQ(33, ProgrammerModel);
    EXPECT_EQ(38400, CommSpeed);
    // One box for the whole probe, not one for each of the five tries.
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Confirm communication with Quorvel. ", ui.Boxes()[0].text);
    EXPECT_EQ("Quorvel for Win32", ui.Boxes()[0].caption);
    EXPECT_EQ(unsigned(MbOk | MbIconWarning), ui.Boxes()[0].style);
    EXPECT_EQ(owner, ui.Boxes()[0].window);
}

// No probe runs without a port. Besides the box, status field 0 keeps a lasting hint, whereas a
// successful connection empties that field.
TEST_F(Connection, PortThatDoesNotOpen) {
    PortOpens = false;
    WindowRef owner = reinterpret_cast<WindowRef>(0x55);
    EXPECT_EQ(0, ConnectProgrammer(owner));
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Not Open Comm Port.", ui.Boxes()[0].text);
    EXPECT_EQ(unsigned(MbOk | MbIconWarning), ui.Boxes()[0].style);
    EXPECT_EQ(owner, ui.Boxes()[0].window);
    ASSERT_EQ(1u, ui.StatusTexts().size());
    EXPECT_EQ(0, ui.StatusTexts()[0].first);
    EXPECT_EQ("Comm with Quorvel can't be confirmed. Confirm it in the option.",
              ui.StatusTexts()[0].second);
    EXPECT_EQ(nullptr, LinkPort());
}

TEST_F(Connection, WithoutSettingsFileOrWhenAskedThePortChooserAsks) {
    // Either reason is enough to ask: no settings file, or a caller who wants the user to choose.
    const struct {
        int present;
        PortChoice choice;
    } cases[] = {
        {0, PortChoice::AsSettingsFile}, {0, PortChoice::AskUser}, {1, PortChoice::AskUser}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.present);
        SettingsFilePresent = c.present;
        // The current name is what the chooser starts from. COM3, stored below, must not replace
        // it.
        CommName = "COM2";
        WorkFolder.clear();
        // Neither key is read when the user chooses the port.
        Store("CommPort", "CommName", "COM3");
        Store("UserWorkFolder", "folder_name", "C:\\work");
        ASSERT_EQ(1, ConnectProgrammer(nullptr, c.choice));
        EXPECT_EQ("COM2", ChooserSaw);
        EXPECT_EQ("COM4", OpenedName);
        EXPECT_EQ("COM4", CommName);
        EXPECT_EQ("", WorkFolder);
        // Model 0 until the probe: the attention command of models 22 and 33, their set-up.
        EXPECT_EQ("ON\r\n", OpenedPort->Writes()[1]);
        EXPECT_TRUE(OpenedPort->LinesSet()[0].hardwareHandshake);
        EXPECT_EQ(22, ProgrammerModel);
        // This loop does not run SetUp again, so it closes the port itself before the next row
        // opens one.
        CloseProgrammerPort();
    }
}

// A reconnect goes back to where this run found the programmer: the port chosen in Option, with
// the model and speed found on it, not the settings file's port (nor the last speed a failed
// probe tried).
TEST_F(Connection, AsLastLinkReopensThePortThisRunFoundTheProgrammerOn) {
    // The last link outlives a closed port, so the test begins without one and forgets its own at
    // the end.
    ForgetLastLink();
    Store("ConnectQuorvel", "UserQuorvel", "22");
    Store("CommPort", "CommName", "COM3");
    Store("CommPort", "CommSpeed", "9600");
    // Differs from the stored 22 at 9600 in both model and speed, so a first-try success later on
    // can only come from the remembered link.
    programmer = Quorvel(33, 19200);
    // Before any link it is the settings file's port.
    ASSERT_EQ(1, ConnectProgrammer(nullptr, PortChoice::AsLastLink));
    EXPECT_EQ("COM3", OpenedName);
    ASSERT_EQ(1, ConnectProgrammer(nullptr, PortChoice::AskUser));
    EXPECT_EQ("COM4", OpenedName);
    CloseProgrammerPort();
    // What a failed probe leaves behind.
    ProgrammerModel = 33;
    CommSpeed = 38400;
    // Emptied so that the check below can tell whether the chooser was called again.
    ChooserSaw.clear();
    ASSERT_EQ(1, ConnectProgrammer(nullptr, PortChoice::AsLastLink));
    EXPECT_EQ("COM4", OpenedName);
    EXPECT_EQ("", ChooserSaw) << "nobody is asked";
    EXPECT_EQ(1, Tries()) << "found at the first try, with the model and speed found before";
    EXPECT_EQ(19200, CommSpeed);
    EXPECT_EQ(33, ProgrammerModel);
    ForgetLastLink();
}

// Cancelling is silent, unlike a port that fails to open: the opener is never called, the port
// name and speed stay, and neither a box nor a status text appears.
TEST_F(Connection, CancelledChooserReturnsZeroSilently) {
    SettingsFilePresent = 0;
    ChosenButtonAnswer = 0;
    CommName = "COM2";
    CommSpeed = 19200;
    EXPECT_EQ(0, ConnectProgrammer(nullptr));
    EXPECT_EQ(nullptr, OpenedPort);
    EXPECT_EQ("COM2", CommName);
    EXPECT_EQ(19200, CommSpeed);
    EXPECT_EQ(0, ProgrammerModel);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(ui.StatusTexts().empty());
}

TEST_F(Connection, NoChooserInstalledCountsAsCancelled) {
    SettingsFilePresent = 0;
    SetPortChooser(nullptr);
    EXPECT_EQ(0, ConnectProgrammer(nullptr));
    EXPECT_EQ(nullptr, OpenedPort);
}

TEST_F(Connection, APortNamedByTheCallerIsOpenedWithoutChooserOrSettingsFile) {
    // The settings file names COM1 and no chooser is installed: the caller's port is the one.
    SetPortChooser(nullptr);
    // COM7 is opened although the settings file is present and no chooser could be asked. It
    // becomes the current port name, and also the last link that AsLastLink returns to.
    ASSERT_EQ(1, ConnectProgrammerOn(nullptr, "COM7"));
    EXPECT_EQ("COM7", OpenedName);
    EXPECT_EQ("COM7", CommName);
    EXPECT_EQ(22, ProgrammerModel);
    // A reconnect after a fault finds the programmer where this link found it.
    CloseProgrammerPort();
    // Cleared so that COM7 below proves a new opening and is not left over from the first.
    OpenedName.clear();
    ASSERT_EQ(1, ConnectProgrammer(nullptr, PortChoice::AsLastLink));
    EXPECT_EQ("COM7", OpenedName);
}

TEST_F(Connection, ModelWithoutAnswerToTheModelQueryIsTakenForAQuorvel22) {
    // ON and VR are answered, "33" no more.
    programmer = Quorvel(33, 9600);
    // Two commands are answered, ON and VR, and then the programmer falls silent. Unlike
    // ReconfirmLink, which stops at a bad model answer, connecting goes on and settles for a
    // Quorvel-22.
    programmer.silentAfter = 2;
    ASSERT_EQ(1, ConnectProgrammer(nullptr));
    EXPECT_EQ(22, ProgrammerModel);
    EXPECT_EQ("Quorvel-22", ModelName);
}

// The programmer sends 62 characters and 19 are kept: "1." and 17 of the 60 nines.
TEST_F(Connection, LongVersionIsCutToTheStoredLength) {
    programmer.firmware = "1." + std::string(60, '9');
    ASSERT_EQ(1, ConnectProgrammer(nullptr));
    EXPECT_EQ("1." + std::string(17, '9'), RomVersion);
}

// The reply carries a version but status 01, so its 9.99 is not taken. RomVersion stays 2.5, and
// the number is still worked out from it: 250.
TEST_F(Connection, VersionQueryFailureStillRecomputesTheNumber) {
    ProgrammerModel = 22;
    RomVersion = "2.5";
    auto owned = std::make_unique<FakePort>();
    // Taken before the move, because the link owns the port afterwards.
    FakePort *port = owned.get();
    AttachLinkPort(std::move(owned));
    port->Queue("01:9.99\r\n");
    EXPECT_EQ(0, RefreshVersion(nullptr));
    EXPECT_EQ("2.5", RomVersion);
    EXPECT_EQ(250, FirmwareHundredths);
}

TEST_F(Connection, ReconfirmLinkChecksTheStatusOfTheAttentionReply) {
    struct Case {
        const char *reply; // forced onto ON; nullptr: the programmer stays silent
        int result;
        bool message;
    } cases[] = {
        {"00", 1, false},
        {"01", 0, true},
        {"FF", 0, true},
        {nullptr, 0, true}, // silence: the quick limit's box
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "silent");
        SetUp();
        SimConfig config = Quorvel(33, 9600);
        config.firmware = "1.60";
        if (c.reply)
            config.forcedErrors["ON"].status = c.reply;
        else
            config.silentAfter = 0;
        // The port is attached directly, without opener or probe, so the model and version a probe
        // would have found are set by hand below.
        AttachLinkPort(std::make_unique<SimPort>(config));
        // As the probe left them.
        ProgrammerModel = 33;
        RomVersion = "1.60";
        WindowRef owner = reinterpret_cast<WindowRef>(0x99);
        EXPECT_EQ(c.result, ReconfirmLink(owner));
        ASSERT_EQ(c.message ? 1u : 0u, ui.Boxes().size());
        if (c.message && c.reply) {
            EXPECT_EQ("Confirm communication with Quorvel.", ui.Boxes()[0].text);
            EXPECT_EQ(owner, ui.Boxes()[0].window);
            EXPECT_EQ(unsigned(MbOk | MbIconWarning), ui.Boxes()[0].style);
        } else if (c.message) {
            // Silence and a bad status have different texts: here the time limit for a quick reply
            // ran out, above the programmer did answer.
            EXPECT_EQ(QuickReplyTimeoutMessage, ui.Boxes()[0].text);
        }
        if (c.result) {
            EXPECT_EQ("1.60", RomVersion);
            EXPECT_EQ(160, FirmwareHundredths);
            EXPECT_EQ(33, ProgrammerModel);
        }
        TearDown();
    }
}

// A line that carries no status is no answer to the attention command, as it is no success of
// any other command (ReplyCodeOk): the two readings of a reply agree.
TEST_F(Connection, ReconfirmLinkTakesNoStatuslessLineForSuccess) {
    for (const char *reply : {"\r\n", "\n", "OK\r\n", "--\r\n", " \r\n", ":00\r\n", "\r0\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(reply)));
        SetUp();
        auto owned = std::make_unique<FakePort>();
        // Only the attention command gets an answer. Were the line taken for a success, the
        // version query would follow and meet silence, and the box text would not be the expected
        // one.
        owned->respond = [reply](FakePort &p, const std::string &text) {
            if (text == "ON\r\n")
                p.Queue(reply);
        };
        AttachLinkPort(std::move(owned));
        EXPECT_EQ(0, ReconfirmLink(nullptr));
        EXPECT_EQ(0, ReplyCodeOk(reply));
        EXPECT_EQ(std::vector<std::string>{ReconfirmFailedMessage}, ui.BoxTexts());
        TearDown();
    }
}

// The firmware decides the transfer form, so the attention check before an operation believes
// only the version (and model) the probe found: a damaged version line or another version is
// never taken in silence, and RomVersion stays what the probe found.
TEST_F(Connection, ReconfirmLinkKeepsTheProbedVersionOrStops) {
    struct Case {
        std::string version; // the line answering VR
        std::string model;   // the line answering 33
        int result;
    };
    // Only the first row is whole and unchanged. The row with a zero byte gives its length, 10,
    // because a std::string made from the bare literal would end at that byte and lose the rest of
    // the line.
    const Case cases[] = {
        {"00:1.58\r\n", "00:QUORVEL-33\r\n", 1},
        {"00::1.58\r\n", "00:QUORVEL-33\r\n", 0},
        {"00:1*58\r\n", "00:QUORVEL-33\r\n", 0},
        {"00:1.5\r\n", "00:QUORVEL-33\r\n", 0},
        {"00:1.56\r\n", "00:QUORVEL-33\r\n", 0}, // another firmware: the raw form
        {"00:\r1.58\r\n", "00:QUORVEL-33\r\n", 0},
        {std::string("00:1.5\08\r\n", 10), "00:QUORVEL-33\r\n", 0},
        {"00:1.58\r\n", "22\r\n", 0}, // the model query damaged: no Quorvel-22 in its place
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.version + " " + c.model));
        SetUp();
        // What the probe would have left. Each row must end with exactly these four values,
        // whether the check passes or not.
        ProgrammerModel = 33;
        ModelName = "Quorvel-33";
        RomVersion = "1.58";
        FirmwareHundredths = 158;
        auto owned = std::make_unique<FakePort>();
        owned->respond = [&c](FakePort &p, const std::string &text) {
            if (text == "ON\r\n")
                p.Queue("00\r\n");
            else if (text == "VR\r\n")
                p.Queue(c.version);
            else if (text == "33\r\n")
                p.Queue(c.model);
        };
        AttachLinkPort(std::move(owned));
        EXPECT_EQ(c.result, ReconfirmLink(nullptr));
        EXPECT_EQ("1.58", RomVersion);
        EXPECT_EQ(158, FirmwareHundredths);
        EXPECT_EQ(33, ProgrammerModel);
        EXPECT_EQ("Quorvel-33", ModelName);
        if (c.result == 0) {
            // A damaged model answer is reported with the same message as a changed version, and
            // only once.
            EXPECT_EQ(std::vector<std::string>{VersionChangedMessage}, ui.BoxTexts());
        } else {
            EXPECT_TRUE(ui.BoxTexts().empty());
        }
        TearDown();
    }
}

// The probe itself takes a version only from a whole version line.
TEST_F(Connection, ProbeTakesNoDamagedVersion) {
    // One stray character is enough to spoil the line: a second colon, a '*' in place of the
    // point, a blank after the version.
    for (const char *line : {"00::1.58\r\n", "00:1*58\r\n", "00:1.58 \r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(line)));
        SetUp();
        ProgrammerModel = 33;
        auto owned = std::make_unique<FakePort>();
        owned->respond = [line](FakePort &p, const std::string &text) {
            if (text == "ON\r\n")
                p.Queue("00\r\n");
            else if (text == "VR\r\n")
                p.Queue(line);
            else if (text == "33\r\n")
                p.Queue("00:QUORVEL-33\r\n");
        };
        AttachLinkPort(std::move(owned));
        EXPECT_EQ(0, RefreshVersion(nullptr));
        TearDown();
    }
}

// A line that babbles without end (a floating input, a trickle) ends the probe within its bound
// with one message that says the line brought bytes, not that the programmer was silent.
TEST_F(Connection, BabblingLineEndsTheProbeWithinItsBound) {
    // Never reports a time-out: each read waits 40 ms and then delivers the same byte. A loop that
    // ends only on silence or on a line end would not return, so the bound has to come from the
    // clock.
    struct TricklePort : FakePort {
        char fill = 'U';
        PortRead ReadByte(uint8_t &byte) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            byte = static_cast<uint8_t>(fill);
            return PortRead::Byte;
        }
    };
    // The zero byte is tried as well, since it could be lost or end a text early where 'U' would
    // not.
    for (char fill : {'U', '\0'}) {
        SCOPED_TRACE(int(fill));
        SetUp();
        // Also sets the bound of the probe: 3000 lies between its floor and ceiling and is used as
        // it is, about 75 bytes at 40 ms each.
        SetReplyWaitLimit(3000);
        auto owned = std::make_unique<TricklePort>();
        owned->fill = fill;
        AttachLinkPort(std::move(owned));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(0, ProbeProgrammer(nullptr));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The 1.5 seconds are leeway for the last read and a busy machine; the bound itself is 3
        // seconds.
        EXPECT_LT(took, 3.0 + 1.5);
        ASSERT_EQ(1u, ui.BoxTexts().size());
        // The flag says that bytes did arrive, which gives another text than silence, and the 3000
        // ms appear in it as "3 seconds".
        EXPECT_EQ(ProbeFailureText(ProbeFailedMessage, true, 3000), ui.BoxTexts()[0]);
        EXPECT_NE(std::string::npos, ui.BoxTexts()[0].find("3 seconds"));
        TearDown();
    }
}

// The allowance for a write is the time per byte times the count, plus the constant. For ten bytes
// the long form gives 10 * 500 + 5000 = 10000 ms, the normal one 10 * 5 + 50 = 100 ms. For a
// Quorvel-22 the port is not touched at all.
TEST_F(Connection, LongWriteTimeoutsOnlyForAQuorvel11) {
    auto owned = std::make_unique<FakePort>();
    FakePort *port = owned.get();
    AttachLinkPort(std::move(owned));
    ProgrammerModel = 22;
    SetLongWriteTimeouts(1);
    EXPECT_TRUE(port->timeouts.empty());
    ProgrammerModel = 11;
    SetLongWriteTimeouts(1);
    SetLongWriteTimeouts(0);
    ASSERT_EQ(2u, port->timeouts.size());
    EXPECT_EQ(50, port->timeouts[0].readWaitMs);
    EXPECT_EQ(500, port->timeouts[0].writePerByteMs);
    EXPECT_EQ(5000, port->timeouts[0].writeConstantMs);
    EXPECT_EQ(5, port->timeouts[1].writePerByteMs);
    EXPECT_EQ(50, port->timeouts[1].writeConstantMs);
}

// XON and XOFF are ordinary byte values, so in binary data they would be taken for flow control
// and not arrive as data. Output flow control is therefore off, while speed and control characters
// stay as for a Quorvel-11.
TEST_F(Connection, BinaryReceiveIsTheQuorvel11LineWithoutXonXoff) {
    auto owned = std::make_unique<FakePort>();
    FakePort *port = owned.get();
    AttachLinkPort(std::move(owned));
    CommSpeed = 9600;
    SetBinaryReceive();
    ASSERT_EQ(1u, port->lines.size());
    EXPECT_EQ(9600, port->lines[0].baud);
    EXPECT_FALSE(port->lines[0].hardwareHandshake);
    EXPECT_FALSE(port->lines[0].xonXoffOutput);
    EXPECT_TRUE(port->lines[0].setXonXoffChars);
}
} // namespace

namespace {
TEST(ProbeBound, FollowsTheReplyTimeoutWithinItsFloorAndCeiling) {
    struct Case {
        long replyLimit, probeLimit;
    };
    // 0, meaning no limit set, gives the ceiling, and so does 60000, which lies above it. 100 is
    // raised to the floor, and 3000 lies between the two and stays.
    for (Case c : {Case{0, ProbeLimitMs}, Case{3000, 3000}, Case{100, ProbeLimitFloorMs},
                   Case{60000, ProbeLimitMs}}) {
        SCOPED_TRACE(c.replyLimit);
        SetReplyWaitLimit(c.replyLimit);
        EXPECT_EQ(c.probeLimit, ProbeLimit());
    }
    // The limit belongs to the whole process and this test has no fixture to restore it, so it is
    // put back by hand for the tests that follow.
    SetReplyWaitLimit(0);
}
} // namespace
