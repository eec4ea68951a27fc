// The device commands in the real program under Wine with the programmer simulator on COM1: the
// range dialog, the order in which each command meets its checks, the blank check, the erase, and
// the main window given back after each.
#include "gui_session.h"

namespace {
using namespace std::chrono_literals;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013, IdAll = 1203,
          IdOdd = 1204, IdEven = 1205, IdProgressText = IDC_PROGRESS_TEXT;
const int IdMakers = 113, IdSizes = 114, IdDevices = 115;
const unsigned BM_GETCHECK_ = 0x00F0, WM_COMMAND_ = 0x0111, LB_SETCURSEL_ = 0x0186;
const std::string Tilde = "\x81\x60"; // ～
const std::string Message20 = " Use Device Isn't Set Up\n";
const std::string Message903 = "Practice is stopped.\n Because Communication can't be confirmed.\n";

// The simulator's device options and the US0 reply they give: maker, name and type.
const std::vector<std::string> Am27C256 = {"--device", "23,AMD,Am27C256"};
const std::vector<std::string> At28C64 = {"--device", "0E,ATMEL,AT28C64"};
const std::vector<std::string> BankedC0 = {"--device", "C0,FUJITSU,MBM27C160"};

class OperationsGui : public GuiSession {
protected:
    using GuiSession::Start;
    // The simulator on COM1 (with the device it remembers, if any) and a settings file naming it,
    // then the program up to its main window with the device restored.
    void Start(int model, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--model", std::to_string(model), "--speed", "9600"};
        args.insert(args.end(), extra.begin(), extra.end());
        Start({.simulator = args, .settings = ConnectionSettings(33)});
    }
    Window WaitForRangeDialog(const std::string &title) { return WaitForWindow("#32770", title); }
    void FillRange(const Window &dialog, const std::string &start, const std::string &end,
                   const std::string &buffer, int modeButton) {
        SetText(Child(dialog, "Edit", IdDeviceStart), start);
        SetText(Child(dialog, "Edit", IdDeviceEnd), end);
        SetText(Child(dialog, "Edit", IdBufferStart), buffer);
        Click(Child(dialog, "Button", modeButton));
    }
    bool Logged(const std::string &text) { return sim.WaitForLog(text, 10s); }
};
} // namespace

TEST_F(OperationsGui, RangeDialogOpensChecksConfirmsAndTakesTheRange) {
    Start(33, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    Command(main, IDM_WRITE);
    Window dialog = WaitForRangeDialog("Write");
    EXPECT_EQ("00000000 ", Text(Child(dialog, "Edit", IdDeviceStart)));
    EXPECT_EQ("00007FFF ", Text(Child(dialog, "Edit", IdDeviceEnd)));
    EXPECT_EQ("00000000 ", Text(Child(dialog, "Edit", IdBufferStart)));
    EXPECT_EQ(1, SendMessageTo(Child(dialog, "Button", IdAll), BM_GETCHECK_, 0, 0));
    EXPECT_FALSE(Refresh(main).enabled);
    // Centred by the progress window's rule on the 1024 x 768 screen.
    EXPECT_EQ(((1024 - dialog.Width()) / 2 + 4) & ~6, dialog.left);
    EXPECT_EQ((768 - dialog.Height()) / 2, dialog.top);

    // Rejections leave the dialog open.
    FillRange(dialog, "0", "200000", "0", IdAll);
    PressButton(dialog, "OK");
    MessageBoxContent box = Answer();
    EXPECT_EQ("Address Error.", box.text);
    EXPECT_EQ("warning", box.icon);
    FillRange(dialog, "100", "FF", "0", IdAll);
    PressButton(dialog, "OK");
    EXPECT_EQ("Address Error.", Answer().text);

    // Cancelling the confirmation keeps the dialog and the mode.
    FillRange(dialog, "0", "7FFF", "1000", IdOdd);
    PressButton(dialog, "OK");
    box = Answer("Cancel");
    EXPECT_EQ("Device(000000" + Tilde + "007FFF)\nBuffer(001000" + Tilde + "010FFF)\n", box.text);
    EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), box.buttons);
    EXPECT_EQ("warning", box.icon);
    EXPECT_EQ("MODE:ALL", StatusTexts(main).at(1));
    ASSERT_TRUE(FindWindow("#32770", "Write").has_value());

    FillRange(dialog, "0", "7FFF", "1000", IdAll);
    PressButton(dialog, "OK");
    box = Answer("OK");
    EXPECT_EQ("Device(000000" + Tilde + "007FFF)\nBuffer(001000" + Tilde + "008FFF)\n", box.text);
    WaitForWindowGone(dialog);
    // The erased image into the erased chip: 0x8000 bytes of 0xFF.
    EXPECT_EQ("Write\n(The rest 0 Times)OK\nCheck Sum:8000", Answer("OK", 120s).text);
    EXPECT_EQ("MODE:ALL  ", StatusTexts(main).at(1));
    ExpectMainWindowBack();

    // The range is kept for the next opening, with EVEN this time.
    Command(main, IDM_COMPARE);
    dialog = WaitForRangeDialog("Verify");
    EXPECT_EQ("00001000 ", Text(Child(dialog, "Edit", IdBufferStart)));
    FillRange(dialog, "0", "7FFF", "1000", IdEven);
    PressButton(dialog, "OK");
    EXPECT_EQ("Device(000000" + Tilde + "007FFF)\nBuffer(001000" + Tilde + "010FFF)\n",
              Answer("OK").text);
    EXPECT_EQ("Comparison\n(The rest 0 Times)OK\nCheck Sum:8000", Answer("OK", 120s).text);
    EXPECT_EQ("MODE:EVEN ", StatusTexts(main).at(1));
    ExpectMainWindowBack();
}

TEST_F(OperationsGui, CancelStartsNothing) {
    Start(33, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    size_t logBefore = sim.ReadLog().size();
    for (int command : {IDM_WRITE, IDM_READ, IDM_PROGRAM, IDM_COMPARE}) {
        SCOPED_TRACE(command);
        Command(main, command);
        Window dialog = WaitForWindow("#32770", command == IDM_WRITE     ? "Write"
                                                : command == IDM_READ    ? "Read"
                                                : command == IDM_PROGRAM ? "Program"
                                                                         : "Verify");
        PressButton(dialog, "Cancel");
        WaitForWindowGone(dialog);
        ExpectMainWindowBack();
        EXPECT_FALSE(FindBox().has_value());
    }
    EXPECT_EQ(std::string::npos, sim.ReadLog().find("CMD", logBefore));
}

TEST_F(OperationsGui, NoDeviceBeepsWithMessage20AndNoDialog) {
    Start(33);
    WaitForStatus("Select Device");
    for (int command : {IDM_WRITE, IDM_PROGRAM, IDM_BLANK_CHECK, IDM_ERASE}) {
        SCOPED_TRACE(command);
        Command(main, command);
        MessageBoxContent box = Answer();
        EXPECT_EQ(Message20, box.text);
        EXPECT_EQ("warning", box.icon);
        EXPECT_FALSE(FindWindow("#32770", "Write").has_value());
        ExpectMainWindowBack();
    }
}

TEST_F(OperationsGui, WithoutALinkProgramStopsBeforeTheDialogAndWriteAfterIt) {
    // A programmer that answers nothing: the start-up probe fails; a device is chosen all the
    // same (Device Select keeps it when the new connection fails).
    Start({.simulator = {"--model", "33", "--silent-after", "0"},
           .settings = ConnectionSettings(33),
           .startup = Startup::Dismiss,
           .deadline = 60s});
    Command(main, IDM_DEVICE_SELECT);
    Window select = WaitForWindow("#32770", "Setting Device");
    for (auto [list, position] : {std::pair{IdMakers, 0}, {IdSizes, 3}, {IdDevices, 0}}) {
        Window w = Child(select, "ListBox", list);
        SendMessageTo(w, LB_SETCURSEL_, position, 0);
        SendMessageTo(select, WM_COMMAND_, (1 << 16) | list, std::stoll(w.handle, nullptr, 16));
    }
    PressButton(select, "Setting");
    main = DismissStartupDialogs(60s);

    Command(main, IDM_PROGRAM);
    // The connection's own messages come first, then 903; no range dialog at any time.
    std::vector<std::string> texts;
    while (texts.empty() || texts.back() != Message903) {
        ASSERT_FALSE(FindWindow("#32770", "Program").has_value());
        texts.push_back(Answer("OK", 60s).text);
    }
    EXPECT_FALSE(FindWindow("#32770", "Program").has_value());
    ExpectMainWindowBack();

    Command(main, IDM_WRITE);
    Window dialog = WaitForRangeDialog("Write");
    PressButton(dialog, "OK");
    EXPECT_EQ("Device(", Answer("OK").text.substr(0, 7));
    texts.clear();
    while (texts.empty() || texts.back() != Message903)
        texts.push_back(Answer("OK", 60s).text);
    ExpectMainWindowBack();
}

TEST_F(OperationsGui, BlankCheckOnABankedDeviceReportsTheThirdBank) {
    Start(33, {"--device", "C0,FUJITSU,MBM27C160", "--not-blank", "80010=FFFE", "--busy", "700"});
    WaitForStatus(" FUJITSU   MBM27C160");
    Command(main, IDM_BLANK_CHECK);
    std::optional<Window> progress;
    WaitUntil([&] { return (progress = FindProgress()).has_value(); }, "the progress window");
    EXPECT_EQ("Blank Check Now...", Text(Child(*progress, "Static", IdProgressText)));
    EXPECT_EQ(((1024 - progress->Width()) / 2 + 4) & ~6, progress->left);
    EXPECT_EQ((768 - progress->Height()) / 2, progress->top);
    EXPECT_FALSE(Refresh(main).enabled);
    MessageBoxContent box = Answer("OK", 30s);
    EXPECT_EQ("Blank Check Error\nAddress:    00100010\nData:     FFFE", box.text);
    EXPECT_EQ("warning", box.icon);
    ExpectMainWindowBack();
    EXPECT_TRUE(Logged("CMD A2"));
    EXPECT_EQ(std::string::npos, sim.ReadLog().find("CMD A3"));
}

TEST_F(OperationsGui, BlankCheckOk) {
    Start(22, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    Command(main, IDM_BLANK_CHECK);
    MessageBoxContent box = Answer("OK", 30s);
    EXPECT_EQ("Blank Check OK", box.text);
    EXPECT_EQ("information", box.icon);
    ExpectMainWindowBack();
    EXPECT_TRUE(Logged("CMD BL0,7FFF"));
}

TEST_F(OperationsGui, EraseShowsItsProgressAndItsOutcome) {
    struct Case {
        std::vector<std::string> extra;
        std::string text;
        std::string icon;
    };
    const Case cases[] = {
        {{"--busy", "1500"}, "Erase OK\n", "information"},
        {{"--error", "ER=22"}, "Erase Error\r\n", "warning"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        std::vector<std::string> args = At28C64;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Start(33, args);
        WaitForStatus(" ATMEL   AT28C64");
        Command(main, IDM_ERASE);
        if (&c == &cases[0]) {
            std::optional<Window> progress;
            WaitUntil([&] { return (progress = FindProgress()).has_value(); },
                      "the progress window");
            EXPECT_EQ("Erase Now", Text(Child(*progress, "Static", IdProgressText)));
            EXPECT_FALSE(Refresh(main).enabled);
            // The GUI thread is not held by the wait: the status bar still answers.
            EXPECT_EQ(" ATMEL   AT28C64", StatusTexts(main).at(0));
            EXPECT_TRUE(FindProgress().has_value()) << "the erase ended before the status read";
        }
        MessageBoxContent box = Answer("OK", 30s);
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(c.icon, box.icon);
        ExpectMainWindowBack();
    }
}

TEST_F(OperationsGui, EraseOfAnEpromIsRefusedWithoutTheProgrammer) {
    Start(33, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    size_t logBefore = sim.ReadLog().size();
    Command(main, IDM_ERASE);
    EXPECT_EQ("Erase EPROM By The Ultraviolet Rays.\n", Answer().text);
    ExpectMainWindowBack();
    EXPECT_EQ(std::string::npos, sim.ReadLog().find("CMD", logBefore));
}

TEST_F(OperationsGui, ProgrammerFallingSilentInABlankCheckGivesTheWindowBack) {
    // Probe ON VR 33, restore US0 US1 US2 TS BS TW, then the launch's TS BS TW, A0, BL and A1:
    // the second bank select goes unanswered.
    Start(33, {"--device", "C0,FUJITSU,MBM27C160", "--silent-after", "14"});
    WaitForStatus(" FUJITSU   MBM27C160");
    Command(main, IDM_BLANK_CHECK);
    MessageBoxContent box = Answer("OK", 30s);
    EXPECT_EQ("Quorvel does not answer.\nCheck the power supply and the cable of Quorvel.",
              box.text);
    ExpectMainWindowBack();
    EXPECT_TRUE(Logged("FAULT silent after"));
}

TEST_F(OperationsGui, AResultBoxTakesEnterAndTheKeyboardIsBackOnTheMainWindow) {
    Start(22, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    Command(main, IDM_BLANK_CHECK);
    // The worker's box: answered by a real Enter key, nothing clicked or brought forward first.
    std::optional<Window> box;
    WaitUntil([&] { return (box = FindBox()).has_value(); }, "the result box", 30s);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ("Blank Check OK", ReadMessageBox(*box).text);
    const int VK_RETURN_ = 0x0D, VK_CONTROL_ = 0x11;
    Key(VK_RETURN_);
    WaitForWindowGone(*box);
    ExpectMainWindowBack();
    std::string seen;
    WaitUntil(
        [&] {
            auto lines = Call({"focus", main.handle});
            seen = lines.empty() || lines[0].size() < 3 ? "" : lines[0][0] + " " + lines[0][2];
            return seen == main.handle + " " + main.handle;
        },
        "the main window active and in the foreground", 8s, [&] { return seen; });
    // So Ctrl+O works at once: the open dialog.
    Key(VK_CONTROL_, "down");
    Key('O');
    Key(VK_CONTROL_, "up");
    Window open = WaitForWindow("#32770", "Open");
    PressButton(open, "Cancel");
    WaitForWindowGone(open);
    ExpectMainWindowBack();
}
