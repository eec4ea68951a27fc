// Device selection, set-up, restore, and the option and version dialogs in the real program under
// Wine, with the programmer simulator on COM1.
#include "gui_session.h"

namespace {
const unsigned WM_COMMAND_ = 0x0111;
const unsigned LB_SETCURSEL_ = 0x0186;
const unsigned LB_GETCOUNT_ = 0x018B;
const int LBN_SELCHANGE_ = 1;
const int IdMakers = 113, IdSizes = 114, IdDevices = 115;
const std::string TI = " \x82\x73\x82\x68"; // " ＴＩ"
const std::string JapaneseWarning =
    "Now,Did Not Current Version"
    "\x8C\xBB\x8D\xDD\x82\xCC"
    "Quorvel"
    "\x96\x7B\x91\xCC\x82\xCC\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\x82\xC5\x82\xCD\x91\x49\x91"
    "\xF0\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

class DevicesGui : public GuiSession {
protected:
    using GuiSession::Start;
    // The simulator on COM1 and a settings file that names it, then the program up to its main
    // window.
    void Start(int model, std::vector<std::string> extra = {}, const std::string &deviceKeys = "") {
        std::vector<std::string> args = {"--model", std::to_string(model), "--speed", "9600"};
        args.insert(args.end(), extra.begin(), extra.end());
        Start({.simulator = args,
               .settings = ConnectionSettings(model) + "[UserSelectDevice]\r\n" + deviceKeys});
    }
    Window OpenDeviceSelect() {
        Command(main, IDM_DEVICE_SELECT);
        return WaitForWindow("#32770", "Setting Device");
    }
    // As a click on a line of one of the lists: the selection and its notification.
    void Choose(const Window &dialog, int listId, int position) {
        Window list = Child(dialog, "ListBox", listId);
        SendMessageTo(list, LB_SETCURSEL_, position, 0);
        SendMessageTo(dialog, WM_COMMAND_, (LBN_SELCHANGE_ << 16) | listId,
                      std::stoll(list.handle, nullptr, 16));
    }
    long long Count(const Window &dialog, int listId) {
        return SendMessageTo(Child(dialog, "ListBox", listId), LB_GETCOUNT_, 0, 0);
    }
    // Device Select with maker, size and device chosen and "Setting" pressed.
    void SelectDevice(int maker, int size, int device) {
        Window dialog = OpenDeviceSelect();
        Choose(dialog, IdMakers, maker);
        Choose(dialog, IdSizes, size);
        Choose(dialog, IdDevices, device);
        PressButton(dialog, "Setting");
        WaitForWindowGone(dialog);
    }
    bool Logged(const std::string &text) { return sim.WaitForLog(text, std::chrono::seconds(10)); }
    size_t Occurrences(const std::string &text) {
        std::string log = sim.ReadLog();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};
} // namespace

TEST_F(DevicesGui, SelectingADeviceSendsItsSetupOnEachModel) {
    struct Case {
        int model;
        int maker, size, device;
        const char *command;
        std::string status;
        long long makers;
    } cases[] = {
        {33, 0, 3, 0, "CMD TS23, AMD,Am27C256\n", " AMD  Am27C256", 15},
        {22, 7, 3, 1, "CMD TS25, \\x82s\\x82h,TMS27C256\n", TI + "  TMS27C256", 10},
        {11, 0, 3, 0, "CMD RT07\n", " FUJITSU  MBM27C256", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        Start(c.model);
        WaitForStatus(c.model == 11 ? "Select Device." : "Select Device");
        Window dialog = OpenDeviceSelect();
        EXPECT_EQ(Count(dialog, IdMakers), c.makers);
        EXPECT_EQ(Count(dialog, IdSizes), 0);
        Choose(dialog, IdMakers, c.maker);
        Choose(dialog, IdSizes, c.size);
        Choose(dialog, IdDevices, c.device);
        PressButton(dialog, "Setting");
        WaitForWindowGone(dialog);
        EXPECT_TRUE(Logged(c.command)) << sim.ReadLog();
        WaitForStatus(c.status);
    }
}

// Under Wine's code page 1252 the full-width maker is written as its code-page-932 bytes, and the
// next start sends the programmer the same maker again.
TEST_F(DevicesGui, FullWidthMakerSurvivesTheSettingsFile) {
    Start(22);
    SelectDevice(7, 3, 1); // " ＴＩ" 32KByte TMS27C256
    EXPECT_TRUE(Logged("CMD TS25, \\x82s\\x82h,TMS27C256\n")) << sim.ReadLog();
    WaitForStatus(TI + "  TMS27C256");
    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
    std::string ini = ReadSettingsFile().value_or("");
    EXPECT_NE(ini.find("\r\nMaker_name= \x82\x73\x82\x68\r\n"), std::string::npos) << ini;
    std::size_t from = ini.find("Maker_name=");
    std::size_t to = ini.find("[UserWorkFolder]");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << ini;
    std::string deviceKeys = ini.substr(from, to - from);
    TearDown();

    // The programmer holds no device now: the one read from the file is sent as it was.
    SetUp();
    Start(22, {}, deviceKeys);
    EXPECT_TRUE(Logged("CMD TS25, \\x82s\\x82h,TMS27C256\n")) << sim.ReadLog();
}

TEST_F(DevicesGui, FewerThanThreeChangesSelectNothingAndCancelRestores) {
    Start(33);
    WaitForStatus("Select Device");
    Window dialog = OpenDeviceSelect();
    // Two changes: FUJITSU, whose first size lists two devices, and its first device.
    Choose(dialog, IdMakers, 1);
    EXPECT_EQ(Count(dialog, IdSizes), 14);
    EXPECT_EQ(Count(dialog, IdDevices), 2);
    Choose(dialog, IdDevices, 0);
    PressButton(dialog, "Setting");
    WaitForWindowGone(dialog);
    EXPECT_EQ(Status(), "Select Device");
    EXPECT_EQ(Occurrences("CMD TS"), 0u);

    SelectDevice(0, 3, 0);
    EXPECT_TRUE(Logged("CMD TS23, AMD,Am27C256\n"));
    WaitForStatus(" AMD  Am27C256");

    // Cancel after changing the lists gives the earlier device back: still selected, the command
    // sends it to the programmer again, and the status bar keeps it.
    dialog = OpenDeviceSelect();
    Choose(dialog, IdMakers, 3);
    PressButton(dialog, "Cancel");
    WaitForWindowGone(dialog);
    WaitUntil([&] { return Occurrences("CMD TS23, AMD,Am27C256\n") == 2; }, "the set-up again");
    EXPECT_EQ(Occurrences("CMD TS"), 2u);
    EXPECT_EQ(Status(), " AMD  Am27C256");
}

TEST_F(DevicesGui, FirmwareGatesWithTheirTexts) {
    Start(33, {"--firmware", "1.57"});
    SelectDevice(14, 5, 0); // Others 128KByte AT29C010
    MessageBoxContent box = Answer();
    EXPECT_EQ(box.text, "Now,Quorvel Can't Select This Device.");
    EXPECT_EQ(box.icon, "warning");
    WaitForStatus("Please Select The Device.");
    EXPECT_EQ(Occurrences("CMD TSD1"), 0u);
    TearDown();

    SetUp();
    Start(33, {"--firmware", "1.58"});
    SelectDevice(14, 5, 0);
    EXPECT_TRUE(Logged("CMD TSD1, Others,AT29C010\n"));
    WaitForStatus(" Others  AT29C010");
    TearDown();

    SetUp();
    Start(22, {"--firmware", "1.36"});
    SelectDevice(2, 5, 4); // HITACHI 128KByte HN58C1001P:EE:4E
    box = Answer();
    EXPECT_EQ(box.text, JapaneseWarning);
    WaitForStatus("Please Select Device.");
}

TEST_F(DevicesGui, AdapterDeviceIsSetUpAsA3WordDevice) {
    Start(33);
    SelectDevice(2, 11, 1); // HITACHI 256KWord HN27C4000:EP:A4
    MessageBoxContent box = Answer();
    EXPECT_EQ(box.text, "This Devuce Is\n\n Necessary QV-XB-33-K7RN Of The Adapter");
    EXPECT_EQ(box.icon, "information");
    EXPECT_TRUE(Logged("CMD TSA3, HITACHI,HN27C4000\n")) << sim.ReadLog();
    WaitForStatus(" HITACHI  HN27C4000");

    // A word device offers the byte order; EVENHIGH with OK sends it and is stored at exit.
    Command(main, IDM_OPTION);
    Window options = WaitForWindow("#32770", "");
    EXPECT_TRUE(Child(options, "Button", 3007).enabled);
    EXPECT_TRUE(Child(options, "Button", 3008).enabled);
    Click(Child(options, "Button", 3007));
    PressButton(options, "OK");
    WaitForWindowGone(options);
    EXPECT_TRUE(Logged("CMD TW1\n"));
    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
    std::optional<std::string> ini = ReadSettingsFile();
    ASSERT_TRUE(ini.has_value());
    EXPECT_NE(ini->find("Device_code=a3\r\n"), std::string::npos) << *ini;
    EXPECT_NE(ini->find("W_type=1\r\n"), std::string::npos) << *ini;
}

TEST_F(DevicesGui, RefusedSetupShowsMessage23) {
    Start(33, {"--refuse-device", "23"});
    SelectDevice(0, 3, 0);
    MessageBoxContent box = Answer();
    EXPECT_EQ(box.text, "Your Quorvel Can't Use This Device Now.\nChoose a device again.");
    WaitForStatus("Please Select Device.");
}

TEST_F(DevicesGui, StartUpRestoresTheDevice) {
    // From the programmer's memory.
    Start(22, {"--device", "23,AMD,Am27C256"});
    WaitForStatus(" AMD   Am27C256");
    EXPECT_TRUE(Logged("CMD TS23, AMD,Am27C256\n"));
    TearDown();

    // From the settings file when the programmer holds none.
    SetUp();
    Start(33, {},
          "Maker_name= HITACHI\r\nDevice_name=HN27C4000\r\nDevice_type=EP\r\n"
          "Device_code=a3\r\n");
    WaitForStatus(" HITACHI   HN27C4000");
    EXPECT_TRUE(Logged("CMD TSA3, HITACHI,HN27C4000\n"));
    TearDown();

    // Quorvel-11 from the settings file.
    SetUp();
    Start(11, {},
          "Maker_name= NEC\r\nDevice_name=uPD27C256\r\nDevice_type=EP\r\nDevice_code=7\r\n");
    WaitForStatus(" NEC   uPD27C256");
    EXPECT_TRUE(Logged("CMD RT07\n"));
}

TEST_F(DevicesGui, OptionDialogEnabledStates) {
    Start(22);
    SelectDevice(0, 3, 0); // a byte device
    WaitForStatus(" AMD  Am27C256");
    Command(main, IDM_OPTION);
    Window options = WaitForWindow("#32770", "");
    for (int id : {1, 3011, 3007, 3008, 3001})
        EXPECT_FALSE(Child(options, "Button", id).enabled) << id;
    for (int id : {1021, 1023})
        EXPECT_FALSE(Child(options, "Static", id).enabled) << id;
    EXPECT_TRUE(Child(options, "Button", 3006).enabled);
    PressButton(options, "Cancel");
    WaitForWindowGone(options);
    TearDown();

    SetUp();
    Start(11);
    Command(main, IDM_OPTION);
    options = WaitForWindow("#32770", "");
    EXPECT_TRUE(Child(options, "Button", 1).enabled);
    EXPECT_TRUE(Child(options, "Button", 3011).enabled);
    EXPECT_TRUE(Child(options, "Static", 1021).enabled);
    EXPECT_FALSE(Child(options, "Button", 3007).enabled);
    EXPECT_FALSE(Child(options, "Button", 3001).enabled);
    PressButton(options, "Cancel");
    WaitForWindowGone(options);
}

TEST_F(DevicesGui, ConnectionConfirmationAsksForThePortAndRestoresTheDevice) {
    // The settings file names COM1, where nothing answers; the programmer hangs on COM2.
    MapComPort(1, "");
    Start({.simulator = {"--model", "33", "--device", "23,AMD,Am27C256"},
           .port = 2,
           .settings = ConnectionSettings(33, "COM1", 9600, "1.58"),
           .startup = Startup::Dismiss});

    Command(main, IDM_OPTION);
    Window options = WaitForWindow("#32770", "");
    EXPECT_TRUE(Child(options, "Button", 3001).enabled);
    PressButton(options, "Connection confirmation. ");
    Window ports = WaitForWindow("#32770", "Comm Port");
    Click(Child(ports, "Button", 101)); // COM2
    PressButton(ports, "OK");
    WaitForWindowGone(ports);
    EXPECT_TRUE(Logged("CMD TS23, AMD,Am27C256\n")) << sim.ReadLog();
    WaitForStatus(" AMD   Am27C256");
    WaitUntil([&] { return !Refresh(Child(options, "Button", 3001)).enabled; },
              "the button disabled");
    PressButton(options, "Cancel");
    WaitForWindowGone(options);
}

TEST_F(DevicesGui, VersionDialogShowsItsFourFields) {
    Start(33);
    Command(main, IDM_VERSION);
    Window version = WaitForWindow("#32770", "Version Information");
    EXPECT_EQ(Text(Child(version, "Static", 1015)), "Ver. 1.19");
    EXPECT_EQ(Text(Child(version, "Static", 1016)), "Quorvel-33");
    EXPECT_EQ(Text(Child(version, "Static", 1017)), "Ver. 1.58");
    EXPECT_EQ(Text(Child(version, "Static", 1019)), "COM1 / 9600 Bps");
    PressButton(version, "OK");
    WaitForWindowGone(version);
}
