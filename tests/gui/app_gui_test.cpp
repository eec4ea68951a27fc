// The application shell under Wine: start-up, the settings file, the main window's menu, toolbar,
// status bar, title, size limits, the buffer view bookkeeping and exit (help: help_gui_test).
#include "gui_session.h"

#include <sys/stat.h>

#include <regex>

namespace {
// Win32's own values, written out here. With windows.h included, its macros of the same names
// would break both declarations.
const int VK_CAPITAL = 0x14;
const unsigned WM_CLOSE = 0x0010;

bool Has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Returns the text from the "[name]" header up to the line break before the next line that starts
// with "[", so a key found in it belongs to that section. The last section runs to the end of the
// text, and a missing one gives an empty string, which fails the caller's search instead of
// stopping the test.
std::string Section(const std::string &ini, const std::string &name) {
    size_t at = ini.find("[" + name + "]");
    if (at == std::string::npos)
        return {};
    size_t end = ini.find("\n[", at + 1);
    return ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A printf template with four %d. The window numbers stand in the order bottom, left, right, top,
// so the arguments must follow that order.
const char SettingsWithPlace[] = "[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n"
                                 "[CommPort]\r\nCommName=COM9\r\nCommSpeed=38400\r\n"
                                 "[WindowData]\r\nbottom=%d\r\nleft=%d\r\nright=%d\r\ntop=%d\r\n";

// Takes the edges as left, top, right, bottom and reorders them for the template. The (20, 20,
// 620, 180) used by many tests gives bottom=180, left=20, right=620, top=20: a window 600 wide and
// 160 high.
std::string SettingsPlacingWindowAt(int left, int top, int right, int bottom) {
    char text[512];
    snprintf(text, sizeof text, SettingsWithPlace, bottom, left, right, top);
    return text;
}
// The program alone, without a programmer.
class AppGui : public GuiSession {};
} // namespace

// Uses Launch with Startup::None instead of Start, because the first message box must still be
// open when the test reads it. The test then has to set main itself.
TEST_F(AppGui, FirstRunAnnouncesTheSettingsFileAndWritesItWholeAtExit) {
    Launch(Startup::None);
    Window box = WaitForWindow("#32770", "Quorvel for Win32");
    MessageBoxContent content = ReadMessageBox(box);
    EXPECT_EQ(content.text, "An initialization file (QVFORWIN.INI) is created. ");
    EXPECT_EQ(content.icon, "warning");
    EXPECT_EQ(content.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(box.owner, "0") << "shown before the main window exists";
    EXPECT_FALSE(FindWindow("Quorvel", "").has_value());
    PressButton(box, "OK");

    main = DismissStartupDialogs();
    EXPECT_EQ(main.title, "Quorvel for Win32 - Nothing");
    EXPECT_FALSE(ReadSettingsFile().has_value()) << "nothing is written before exit";

    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
    std::optional<std::string> ini = ReadSettingsFile();
    // Fatal, since every check below dereferences ini.
    ASSERT_TRUE(ini.has_value());
    std::vector<std::string> sections = {"ConnectQuorvel", "CommPort", "UserSelectDevice",
                                         "UserWorkFolder", "WindowData"};
    // Each section must be found at or after the one before it. Starting from 0 with "at least"
    // lets the first header stand at the very beginning of the file.
    size_t last = 0;
    for (const std::string &s : sections) {
        size_t at = ini->find("[" + s + "]");
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_GE(at, last) << s << " out of order";
        last = at;
    }
    // The values can differ between set-ups, so only the shape is checked: the keys, their order
    // and the kind of value. A negative UserQuorvel is accepted.
    EXPECT_TRUE(std::regex_search(Section(*ini, "ConnectQuorvel"),
                                  std::regex("UserQuorvel=-?[0-9]+\r\nRomVersion=")));
    EXPECT_TRUE(std::regex_search(Section(*ini, "CommPort"),
                                  std::regex("CommName=[^\r]*\r\nCommSpeed=[0-9]+")));
    // Maker_name and Device_type may be empty, but Device_name needs at least one character. The
    // numbers are lower-case hex without a prefix.
    EXPECT_TRUE(std::regex_search(
        Section(*ini, "UserSelectDevice"),
        std::regex("Maker_name=[^\r]*\r\nDevice_name=[^\r]+\r\nDevice_type=[^\r]*\r\n"
                   "Device_code=[0-9a-f]+\r\nDac_set_eadd=[0-9a-f]+\r\nDac_abs_eadd=[0-9a-f]+\r\n"
                   "Buf_set_sadd=[0-9a-f]+\r\nW_type=[0-9a-f]+")));
    EXPECT_TRUE(Has(Section(*ini, "UserWorkFolder"), "folder_name="));
    char expected[256];
    // main was read before the exit command and nothing moves the window in between, so its edges
    // are what the program must have stored.
    snprintf(expected, sizeof expected, "bottom=%d\r\nleft=%d\r\nright=%d\r\ntop=%d", main.bottom,
             main.left, main.right, main.top);
    EXPECT_TRUE(Has(Section(*ini, "WindowData"), expected)) << *ini;
}

TEST_F(AppGui, SecondRunPlacesTheWindowAtTheStoredRectangle) {
    Launch(Startup::None);
    Window first = DismissStartupDialogs();
    MoveWindow(first, 150, 90, 700, 400);
    Window moved = Refresh(first);
    Command(moved, IDM_EXIT);
    // The second run reads what the first one writes at exit, so going on without a proper end
    // would test nothing.
    ASSERT_EQ(WaitForExit(), 0);

    Launch(Startup::None);
    Window second = DismissStartupDialogs();
    EXPECT_EQ(second.left, 150);
    EXPECT_EQ(second.top, 90);
    EXPECT_EQ(second.Width(), 700);
    // Compared with the height the window really took, not with the 400 asked for: the main window
    // keeps a fixed height.
    EXPECT_EQ(second.Height(), moved.Height());
}

// The stored rectangle is 656 wide (1856 - 1200). With its right edge brought back to 1024, the
// left edge comes to 368. Vertically the test only asks that the window lies on the screen.
TEST_F(AppGui, APlaceSavedOnALargerScreenComesBackOnThisOne) {
    // Saved at 1920x1080 in the lower right; this screen is 1024x768.
    Start(
        {.settings = SettingsPlacingWindowAt(1200, 900, 1856, 1062), .startup = Startup::Dismiss});
    EXPECT_EQ(main.Width(), 656) << "the size is kept";
    EXPECT_GE(main.left, 0);
    EXPECT_GE(main.top, 0);
    EXPECT_LE(main.right, 1024);
    EXPECT_LE(main.bottom, 768);
    EXPECT_EQ(main.right, 1024) << "moved no further than it must";
}

// Leading blanks and a plus sign are skipped, reading stops at the first character that is no
// digit, and text without digits counts as 0. So "+40" gives 40, "640.5" gives 640 and "abc" gives
// 0. The bottom value is not checked.
TEST_F(AppGui, MalformedWindowNumbersAreReadAsTheirLeadingDigits) {
    Start({.settings = "[WindowData]\r\nbottom=  300px\r\nleft=+40\r\nright=640.5\r\ntop=abc\r\n",
           .startup = Startup::Dismiss});
    EXPECT_EQ(main.left, 40);
    EXPECT_EQ(main.top, 0);
    EXPECT_EQ(main.right, 640);
}

TEST_F(AppGui, LockedSettingsFileIsReportedAndLeftAlone) {
    std::string original = SettingsPlacingWindowAt(10, 10, 600, 170);
    WriteSettingsFile(original);
    // The lock must be confirmed before the launch; otherwise the program could open the file and
    // the checks below would say nothing about a locked one.
    ASSERT_EQ(Call({"lock", WindowsPath(SettingsFilePath())}),
              (std::vector<std::vector<std::string>>{{"1"}}));
    Launch(Startup::None);
    Window box = WaitForWindow("#32770", "Quorvel for Win32");
    EXPECT_EQ(ReadMessageBox(box).text, "An initialization file (QVFORWIN.INI) is created. ");
    main = DismissStartupDialogs();
    EXPECT_NE(main.left, 10) << "a file that cannot be opened gives no window data";
    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0) << "the failed write at exit is silent";
    Call({"lock", ""});
    // A file that has vanished reads as an empty string here and so fails the comparison too.
    EXPECT_EQ(ReadSettingsFile().value_or(""), original);
}

TEST_F(AppGui, MenuHasEveryItemAndIdInOrder) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    // Depth 0 is the menu bar and 1 an entry below it. An id of -1 marks an entry that opens a
    // submenu, and an empty text marks a separator.
    struct Expected {
        int depth;
        int id;
        const char *text;
    };
    const Expected items[] = {
        {0, -1, "File(&F)"},
        {1, 15, "New(&N)"},
        {1, 10, "Open(&O)\tCtrl+O"},
        {1, 11, "Save(&S)\tCtrl+S"},
        {1, 12, "Save As(&A)"},
        {1, 0, ""},
        {1, 80, "Open Job(&J)..."},
        {1, 81, "Save Job(&V)..."},
        {1, 82, "Close Job(&C)"},
        {1, 83, "Next Chip(&I)\tF5"}, // its key, F5, after a tab
        {1, 0, ""},
        {1, 14, "Exit(&X)"},
        {0, 94, "Buffer Edit(&E)"},
        {0, -1, "Device Operation. (&D)"},
        {1, 5013, "Device Select(&S)"},
        {1, 0, ""},
        {1, 41, "Blank Check(&B)"},
        {1, 42, "Write(&W)"},
        {1, 43, "Read(&R)"},
        {1, 44, "Program(&P)"},
        {1, 45, "Compare(&C)"},
        {1, 50, "Erase(EEPROM, FLASH)(&E)"},
        {1, 0, ""},
        {1, 70, "Checksum(&K)..."},
        {1, 71, "Check the Chip Before Writing(&G)"},
        {1, 72, "List Every Difference After a Verify(&L)"},
        {0, 17, "Option(&O)"},
        {0, -1, "Help(&H)"},
        {1, 61, "Contents(&C)"},
        {1, 0, ""},
        {1, 60, "Help How To(&H)"},
        {1, 0, ""},
        {1, 40003, "Version(&A)"},
    };
    std::vector<MenuItem> menu = Menu(main);
    // Fatal, because the loop indexes items by the size of the menu that was read.
    ASSERT_EQ(menu.size(), std::size(items));
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].depth, items[i].depth) << i;
        EXPECT_EQ(menu[i].text, items[i].text) << i;
        EXPECT_EQ(menu[i].separator, items[i].text[0] == '\0') << i;
        // The 0 given as a separator's id in the table is only a filler and is not compared.
        if (!menu[i].separator) {
            EXPECT_EQ(menu[i].id, items[i].id) << items[i].text;
        }
        // Close Job only while a job is open, Next Chip only while its log is open too.
        EXPECT_EQ(menu[i].grayed, items[i].id == IDM_CLOSE_JOB || items[i].id == IDM_NEXT_CHIP)
            << items[i].text;
    }
}

TEST_F(AppGui, ToolbarHasItsFourteenEntriesAndTooltips) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    EXPECT_EQ(Child(main, "ToolbarWindow32").id, 2100);
    struct Expected {
        int image, command, style;
    };
    // Each entry is image, command, style. Style 1 is a separator, whose image and width are not
    // checked.
    const Expected entries[14] = {{0, 15, 0}, {1, 10, 0},   {2, 11, 0}, {0, 0, 1},  {4, 94, 0},
                                  {0, 0, 1},  {5, 5013, 0}, {0, 0, 1},  {7, 41, 0}, {8, 43, 0},
                                  {9, 42, 0}, {10, 44, 0},  {0, 0, 1},  {11, 61, 0}};
    std::vector<ToolbarButton> buttons = Toolbar(main);
    ASSERT_EQ(buttons.size(), 14u);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(buttons[i].command, entries[i].command) << i;
        // State 4 is the toolbar's "enabled" flag alone: not pressed, checked or hidden.
        EXPECT_EQ(buttons[i].state, 4) << i;
        EXPECT_EQ(buttons[i].style, entries[i].style) << i;
        if (entries[i].style == 0) {
            EXPECT_EQ(buttons[i].image, entries[i].image) << i;
            EXPECT_GE(buttons[i].right - buttons[i].left, 32) << "32 x 32 images";
        }
    }
    const std::pair<int, const char *> tips[] = {
        {10, "Open"},        {11, "Save"},           {15, "New"},          {41, "Blank Check"},
        {42, "Write(ROM)"},  {43, "Read(ROM)"},      {44, "Program(ROM)"}, {61, "Help"},
        {94, "Edit Buffer"}, {5013, "Select Device"}};
    // Tooltips are looked up by command, so the order of the table is free. Both values of the
    // last argument must give the same text.
    for (const auto &[command, text] : tips) {
        EXPECT_EQ(Tooltip(main, command, true), text) << command;
        EXPECT_EQ(Tooltip(main, command, false), text) << command;
    }
}

TEST_F(AppGui, RestingTheMouseOnAButtonShowsItsTooltip) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    Foreground(main);
    Window bar = Child(main, "ToolbarWindow32");
    for (const auto &[command, text] : {std::pair<int, std::string>{43, "Read(ROM)"},
                                        std::pair<int, std::string>{42, "Write(ROM)"}}) {
        for (const ToolbarButton &b : Toolbar(main)) {
            if (b.command != command)
                continue;
            // The button's edges count from the toolbar's corner, so the bar's position is added
            // to get the button's centre on the screen.
            int x = bar.left + (b.left + b.right) / 2, y = bar.top + (b.top + b.bottom) / 2;
            // Two moves three pixels apart, so that the pointer really moves over the button even
            // if it already stood at one of the points.
            Call({"mouse", std::to_string(x - 3), std::to_string(y), "move"});
            Call({"mouse", std::to_string(x), std::to_string(y), "move"});
        }
        WaitUntil(
            [&] {
                // A tooltip is a top-level window of its own, not a child of the toolbar, and it
                // appears only after a delay, hence the repeated search.
                for (const Window &w : TopLevelWindows())
                    if (w.className == "tooltips_class32" && w.visible && w.title == text)
                        return true;
                return false;
            },
            "the tooltip " + text);
    }
}

TEST_F(AppGui, StatusBarShowsModeAndFollowsCapsLock) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    std::vector<std::string> status = StatusTexts(main);
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[1], "MODE:ALL");
    EXPECT_EQ(status[2], "    ");

    // Key presses go to whichever window has the keyboard, so the main window must come to the
    // front first.
    Foreground(main);
    Key(VK_CAPITAL);
    WaitUntil([&] { return StatusPart(main, 2) == "CAPS"; }, "CAPS after CAPS LOCK");
    // The second press also leaves CAPS LOCK as the test found it.
    Key(VK_CAPITAL);
    WaitUntil([&] { return StatusPart(main, 2) == "    "; }, "blanks after a second CAPS LOCK");
}

TEST_F(AppGui, StatusPartsKeepTheirWidthsAtTheRightOnResize) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    std::vector<int> before = StatusEdges(main);
    ASSERT_EQ(before.size(), 3u);
    MoveWindow(main, 20, 20, 900, main.Height());
    std::vector<int> after = StatusEdges(main);
    ASSERT_EQ(after.size(), 3u);
    // The window grows from 600 to 900, so the last edge moves by 300. As the other two parts keep
    // their widths, the first part takes up all of the growth.
    EXPECT_EQ(after[2] - before[2], 300);
    EXPECT_EQ(after[1] - after[0], before[1] - before[0]) << "mode part keeps its width";
    EXPECT_EQ(after[2] - after[1], before[2] - before[1]) << "CAPS part keeps its width";
}

// The height is tried both taller and shorter, as either limit could fail alone. The width is only
// checked from below, because the frames add to the 405.
TEST_F(AppGui, WindowHeightIsFixedAndWidthHasAMinimum) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    int height = main.Height();
    MoveWindow(main, 20, 20, 700, height + 200);
    EXPECT_EQ(Refresh(main).Height(), height);
    MoveWindow(main, 20, 20, 700, height - 50);
    EXPECT_EQ(Refresh(main).Height(), height);
    MoveWindow(main, 20, 20, 100, height);
    EXPECT_GE(Refresh(main).Width(), 405) << "not narrower than 405 plus the frames";
}

TEST_F(AppGui, BufferEditKeepsOneViewAndGreysItsCommandWhileOpen) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    auto views = [&] {
        int n = 0;
        for (const Window &w : TopLevelWindows())
            n += w.visible && w.className == "Second Class";
        return n;
    };
    auto buttonState = [&] {
        for (const ToolbarButton &b : Toolbar(main))
            if (b.command == 94)
                return b.state;
        // A missing button gives -1, which matches neither the disabled state 0 nor the enabled
        // state 4.
        return -1;
    };
    auto menuGrey = [&] {
        for (const MenuItem &m : Menu(main))
            if (m.id == 94)
                return m.grayed;
        return false;
    };
    Command(main, IDM_BUFFER_EDIT);
    Window view = WaitForWindow("Second Class", "Edit Buffer");
    EXPECT_EQ(view.owner, main.handle);
    EXPECT_EQ(buttonState(), 0);
    EXPECT_TRUE(menuGrey());
    Command(main, IDM_BUFFER_EDIT);
    // Message 0 does nothing, but sending it returns only when the window's thread has handled it.
    // Counting at once could miss a second view still about to open.
    SendMessageTo(main, 0, 0, 0);
    EXPECT_EQ(views(), 1);

    PostMessageTo(view, WM_CLOSE, 0, 0);
    WaitForWindowGone(view);
    // Waited for, because the main window may enable the command a moment after the view is gone.
    WaitUntil([&] { return buttonState() == 4; }, "Buffer Edit enabled again");
    EXPECT_FALSE(menuGrey());
    Command(main, IDM_BUFFER_EDIT);
    WaitForWindow("Second Class", "Edit Buffer");
    EXPECT_EQ(views(), 1);
}

TEST_F(AppGui, NewKeepsTheTitleAtNothingWithoutAPrompt) {
    Start({.settings = SettingsPlacingWindowAt(20, 20, 620, 180), .startup = Startup::Dismiss});
    Command(main, IDM_NEW);
    // Lets the main window get through its work first; without this the search below could run
    // before a prompt had time to appear.
    SendMessageTo(main, 0, 0, 0);
    EXPECT_FALSE(FindWindow("#32770", "Quorvel for Win32").has_value());
    EXPECT_EQ(Text(main), "Quorvel for Win32 - Nothing");
}
