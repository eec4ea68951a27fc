// The GUI test harness: runs the real quorvel.exe under Wine on a private X server (Xvfb) in a
// private Wine prefix inside the build folder, and reads and drives its windows through our
// Win32 driver program (qvdriver.exe) running in the same prefix.
//
// Use: the tests derive their fixtures from GuiSession (gui_session.h), which starts the simulator,
// the port and the program on top of this. Each test starts with no Wine process running and,
// unless the test puts one there, no settings file. A failed test leaves a screenshot in
// <build>/tests/gui/screenshots/<suite>.<test>.png. Every wait has a deadline; nothing sleeps for
// a fixed time. Texts are code page 932 bytes as the program has them.
//
//   TEST_F(GuiSession, Example) {
//       Launch(Startup::None);
//       Window box = WaitForWindow("#32770", "Quorvel for Win32");     // a message box
//       EXPECT_EQ(ReadMessageBox(box).text, "An initialization file (QVFORWIN.INI) is created. ");
//       PressButton(box, "OK");
//       main = WaitForMainWindow();
//       EXPECT_EQ(StatusTexts(main)[1], "MODE:ALL");
//   }
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One window as the driver sees it (handles are the driver's hexadecimal texts).
struct Window {
    std::string handle;
    std::string className;
    std::string title;
    bool visible = false;
    bool enabled = false;
    int pid = 0;
    int id = 0; // control id for child windows
    int left = 0, top = 0, right = 0, bottom = 0;
    unsigned long style = 0;
    std::string owner;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct MenuItem {
    int depth = 0; // 0 on the menu bar, 1 in its drop-downs
    int id = -1;   // -1 for an item that opens a drop-down
    bool separator = false;
    bool grayed = false;
    std::string text;
};

struct ToolbarButton {
    int command = 0;
    int image = 0;
    int state = 0;
    int style = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct MessageBoxContent {
    std::string caption;
    std::string text;
    std::string icon; // "warning", "information", "question", "error" or "none"
    std::vector<std::string> buttons;
};

// A font as the program draws with it, measured inside the program by the driver's hook.
struct FontSample {
    std::string face; // what the face name resolved to (GetTextFace), code page 932
    int height = 0;   // the cell height in pixels
    // The window's own text in one line in this font, in pixels (mnemonic marks as drawn).
    int textWidth = 0, textHeight = 0;
    bool backslashIsNotYen = false; // "\" shows otherwise than "¥"
    bool japaneseFace = false;      // the face itself covers code page 932, not only a linked font
    struct Glyph {
        std::string character; // code page 932
        bool drawn = false;    // shows otherwise than the sign for a missing glyph, and not blank
        std::string picture;   // a hash of its pixels: equal pictures, equal characters
    };
    std::vector<Glyph> glyphs; // one a character asked for, in order
};

using Deadline = std::chrono::milliseconds;
inline constexpr Deadline DefaultDeadline{20000};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- the program ---
    // Starts quorvel.exe (not waiting for anything), with `arguments` on its command line as
    // Windows passes them (each one argument, blanks and all).
    void StartProgram(const std::vector<std::string> &arguments = {});
    // When a wait for the program's window has run out: whether the program is still running
    // (or how it ended), every top-level window there is, and what Wine printed since the start
    // (the program's log and the driver's, where Wine's own processes may have written).
    std::string WhatTheProgramShows();
    // Waits for the program to end and returns its exit code.
    int WaitForExit(Deadline deadline = DefaultDeadline);
    bool ProgramRunning();

    // --- files in the prefix ---
    static std::string PrefixPath();
    // The settings file where the program keeps it in this prefix.
    static std::string SettingsFilePath();
    void WriteSettingsFile(const std::string &contents);
    std::optional<std::string> ReadSettingsFile();
    // Points COM<n> of the prefix at `target` (for example a simulator's terminal), in Wine's
    // port key and its dosdevices link; an empty target makes COM<n> a port that does not exist.
    void MapComPort(int n, const std::string &target);
    // Takes COM<n> out of Wine's port table again.
    void UnmapComPort(int n);
    // Ends every Wine process of the prefix, so that the next one boots it afresh: Wine makes the
    // system's serial port list only as the prefix boots, from the port key as it is then.
    void RestartWine();
    // A Windows path (Z:\...) for a Unix path, for the program's file dialogs.
    static std::string WindowsPath(const std::string &unixPath);

    // --- windows ---
    std::vector<Window> TopLevelWindows();
    std::vector<Window> Children(const Window &parent);
    std::optional<Window> FindWindow(const std::string &className, const std::string &title);
    // Waits for a visible top-level window of the class (and title, when not empty).
    Window WaitForWindow(const std::string &className, const std::string &title = "",
                         Deadline deadline = DefaultDeadline);
    // Waits for the window to be gone or hidden.
    void WaitForWindowGone(const Window &window, Deadline deadline = DefaultDeadline);
    // Waits for the main window, enabled, with its status bar made, and ready for commands.
    Window WaitForMainWindow(Deadline deadline = DefaultDeadline);
    // Answers whatever start-up asks (message boxes with OK, the port dialog with Cancel) until
    // the main window is enabled; returns it. For tests that do not care how start-up went.
    Window DismissStartupDialogs(Deadline deadline = DefaultDeadline);
    // Waits for a visible dialog (class #32770) that holds a control with `id` and, when `title`
    // is given, has that title (an empty title matches any).
    Window WaitForDialogWith(int id, const std::optional<std::string> &title = std::nullopt,
                             Deadline deadline = DefaultDeadline);
    // Waits for a message box of the program: caption "Quorvel for Win32", none of the controls of
    // its dialogs (OK 111 of the edit and file dialogs, the format buttons from 6100, field 801)
    // nor the progress window's text 601.
    Window WaitForMessageBox(Deadline deadline = DefaultDeadline);
    Window Refresh(const Window &window);
    // Child and ChildByText fail the test when there is no such child, except inside a wait,
    // where a miss only means "not yet" (a window may show before its controls are made).
    Window Child(const Window &parent, const std::string &className, int id = -1);
    std::optional<Window> FindChild(const Window &parent, const std::string &className,
                                    int id = -1);
    Window ChildByText(const Window &parent, const std::string &className, const std::string &text);

    // --- what the program shows ---
    std::vector<std::string> StatusTexts(const Window &mainWindow);
    // One part's text; a bar not made yet or without that part is a miss (see WaitUntil).
    std::string StatusPart(const Window &mainWindow, size_t part);
    std::vector<int> StatusEdges(const Window &mainWindow);
    std::vector<MenuItem> Menu(const Window &window);
    std::vector<ToolbarButton> Toolbar(const Window &mainWindow);
    std::string Tooltip(const Window &mainWindow, int command, bool ansi);
    MessageBoxContent ReadMessageBox(const Window &box);
    // The font `window` draws its text in (with `menuFont`, the menu font of the system's
    // metrics instead), and how each of `characters` (code page 932) comes out in it.
    FontSample Font(const Window &window, const std::string &characters, bool menuFont = false);
    std::string Text(const Window &window);

    // --- driving it ---
    void Command(const Window &window, int id);
    void PressButton(const Window &dialog, const std::string &text);
    void Click(const Window &control);
    void SetText(const Window &control, const std::string &text);
    // Virtual key down and up (or only "down" / "up") to the window that has the keyboard.
    void Key(int virtualKey, const std::string &how = "press");
    void Foreground(const Window &window);
    void MoveWindow(const Window &window, int left, int top, int width, int height);
    void PostMessageTo(const Window &window, unsigned message, long long wParam, long long lParam);
    long long SendMessageTo(const Window &window, unsigned message, long long wParam,
                            long long lParam);
    // Drops files (Windows paths, code page 932) on the window as the shell does: the HDROP is
    // made inside the program's process by the driver's hook, and WM_DROPFILES posted.
    void DropFiles(const Window &window, const std::vector<std::string> &windowsPaths);
    // A PNG of the screen as it shows, menus and tooltips included (scripts/screen-png.py).
    void Screenshot(const std::string &unixPath);

    // Waits until `condition` holds, failing the test with `what` at the deadline. A miss inside
    // the condition (a child not there yet, a window the driver no longer finds, an error answer
    // of the driver) counts as "not yet" rather than as a failure; at the deadline the failure
    // names the last such miss and what `seen`, when given, says was last seen.
    bool WaitUntil(const std::function<bool()> &condition, const std::string &what,
                   Deadline deadline = DefaultDeadline,
                   const std::function<std::string()> &seen = nullptr);

    // Raw driver call: the answer's lines, each split into fields.
    std::vector<std::vector<std::string>> Call(const std::vector<std::string> &command,
                                               Deadline answer = Deadline(60000));
};
