// The buffer view and its edit commands in the real program under Wine, with the programmer
// simulator on COM1: the keys at their edges, typing, clicks, each dialog's main path and a
// refusal, Clear, reopening the view, and an edit saved to a file and loaded again. The view's
// picture is read from the screen cell by cell (the driver's "viewtext"), as a person reads it.
#include "gui_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "buffer/buffer_view_ids.h"
#include "tests/support/test_files.h"

namespace {
const unsigned WM_CLOSE_ = 0x0010;
const int VK_PRIOR_ = 0x21, VK_NEXT_ = 0x22, VK_LEFT_ = 0x25, VK_UP_ = 0x26, VK_RIGHT_ = 0x27,
          VK_DOWN_ = 0x28, VK_ESCAPE_ = 0x1B, VK_RETURN_ = 0x0D, VK_CONTROL_ = 0x11;
const std::string Message901 = "You Mistake Your Selected Adrress.\n";

size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The view's picture as read from the screen: 17 lines of text, the colour of each cell and the
// cells under the caret.
struct Picture {
    std::vector<std::string> text, colours, caret;
    bool Valid() const { return text.size() == 17; }
    std::string Label(int row) const { return text[row + 1].substr(1, 8); }
    std::string Byte(int row, int column) const { return text[row + 1].substr(10 + 3 * column, 2); }
    char Ascii(int row, int column) const { return text[row + 1][58 + column]; }
    std::string Dump() const {
        std::string out;
        for (const std::string &line : text)
            out += line + "\n";
        return out;
    }
};

struct Cell {
    int row = -1, column = -1;
    bool operator==(const Cell &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Cell &c) {
    return out << "(row " << c.row << ", column " << c.column << ")";
}

char Hex(int digit) {
    return "0123456789ABCDEF"[digit & 0xF];
}
std::string HexByte(int value) {
    return {Hex(value >> 4), Hex(value)};
}
std::string Label(unsigned address) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", address);
    return text;
}

class BufferGui : public GuiSession {
protected:
    Window view;
    int cw = 0, ch = 0;
    std::vector<std::string> shots;

    void TearDown() override {
        bool failed = HasFailure();
        GuiSession::TearDown();
        // The pictures before and after an edit stay beside the failure's own screenshot (or
        // always, with QV_KEEP_SCREENSHOTS set, to look at them).
        if (!failed && !std::getenv("QV_KEEP_SCREENSHOTS"))
            for (const std::string &shot : shots)
                std::remove(shot.c_str());
        shots.clear();
    }

    using GuiSession::Start;
    // The simulator on COM1 and a settings file that names it and keeps the main window in the
    // top left corner; then the program up to its main window. With `linkPath`, COM1 is that
    // path, so that a simulator started again behind it is the same port to the program.
    void Start(int model = 22, const std::vector<std::string> &extra = {},
               const std::string &linkPath = "") {
        std::vector<std::string> args = {"--model", std::to_string(model), "--speed", "9600"};
        args.insert(args.end(), extra.begin(), extra.end());
        Start({.simulator = args,
               .link = linkPath,
               .settings = ConnectionSettings(model) +
                           "[WindowData]\r\nbottom=170\r\nleft=0\r\nright=600\r\ntop=0\r\n",
               .startup = Startup::Dismiss});
    }

    // Buffer Edit, the view placed below the main window in the foreground with its caret.
    void OpenView() {
        Command(main, IDM_BUFFER_EDIT);
        view = WaitForWindow("Second Class", "Edit Buffer");
        MoveWindow(view, 40, 200, view.Width(), view.Height());
        view = Refresh(view);
        Foreground(view);
        WaitUntil([&] { return CaretNow().row >= 0; }, "the view's caret");
    }

    // The caret cell from the caret rectangle of the view's thread; also learns the cell size.
    Cell CaretNow() {
        auto lines = Call({"caret", view.handle});
        if (lines.empty() || lines[0].size() < 5 || lines[0][0] != view.handle)
            return {};
        int left = std::atoi(lines[0][1].c_str()), top = std::atoi(lines[0][2].c_str());
        int right = std::atoi(lines[0][3].c_str()), bottom = std::atoi(lines[0][4].c_str());
        cw = (right - left) / 2;
        ch = bottom - top;
        if (cw <= 0 || ch <= 0)
            return {};
        return {top / ch - 1, (left / cw - 10) / 3};
    }
    void WaitForCaret(Cell want, const std::string &what) {
        Cell now;
        if (!WaitUntil(
                [&] {
                    now = CaretNow();
                    return now == want;
                },
                what, Deadline(5000)))
            ADD_FAILURE() << "caret at " << now << ", wanted " << want;
    }

    Picture ReadPicture() {
        Picture p;
        for (const auto &line : Call({"viewtext", view.handle})) {
            if (line.size() < 3)
                return {};
            p.text.push_back(line[0]);
            p.colours.push_back(line[1]);
            p.caret.push_back(line[2]);
        }
        return p;
    }
    // Waits until the picture shows what `shows` looks for, and returns it.
    Picture WaitForPicture(const std::function<bool(const Picture &)> &shows,
                           const std::string &what) {
        Picture p;
        if (!WaitUntil(
                [&] {
                    p = ReadPicture();
                    return p.Valid() && shows(p);
                },
                what, Deadline(8000)))
            ADD_FAILURE() << "the view shows:\n" << p.Dump();
        return p;
    }
    Picture WaitForTop(unsigned address) {
        return WaitForPicture([&](const Picture &p) { return p.Label(0) == Label(address); },
                              "first line " + Label(address));
    }

    void Press(int key) {
        Foreground(view);
        Key(key);
    }
    // Typed characters go to the view as a person types them (digits and letters, no shift).
    void Type(const std::string &keys) {
        Foreground(view);
        for (char c : keys)
            Key(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // A left click on the client point (x, y) of the view.
    void ClickAt(int x, int y) {
        auto lines = Call({"client", view.handle});
        ASSERT_FALSE(lines.empty());
        int ox = std::atoi(lines[0][0].c_str()), oy = std::atoi(lines[0][1].c_str());
        Call({"mouse", std::to_string(ox + x), std::to_string(oy + y), "click"});
    }
    void ClickCell(int row, int column) {
        ClickAt((10 + 3 * column) * cw + cw / 2, (row + 1) * ch + ch / 2);
    }

    void Shot(const std::string &name) {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string path = std::string(QV_BINARY_DIR) + "/tests/gui/screenshots/" +
                           info->test_suite_name() + "." + info->name() + "." + name + ".bmp";
        Screenshot(path);
        shots.push_back(path);
    }

    // The edit dialog with this title (holding field 801, or control `id`).
    Window WaitForDialog(const std::string &title, int id = 801) {
        return WaitForDialogWith(id, title);
    }
    // Opens a dialog from the view's menu, fills its fields and presses OK.
    Window Fill(int command, const std::string &title, const std::vector<std::string> &fields) {
        Command(view, command);
        Window dialog = WaitForDialog(title);
        for (size_t i = 0; i < fields.size(); ++i)
            SetText(Child(dialog, "Edit", 801 + static_cast<int>(i)), fields[i]);
        PressButton(dialog, "OK");
        return dialog;
    }
    void FillAndFinish(int command, const std::string &title,
                       const std::vector<std::string> &fields) {
        Window dialog = Fill(command, title, fields);
        WaitForWindowGone(dialog);
    }
    // OK refused with message 901: the dialog stays with its texts; then Cancel.
    void ExpectRefused(int command, const std::string &title,
                       const std::vector<std::string> &fields) {
        Window dialog = Fill(command, title, fields);
        MessageBoxContent box = Answer();
        EXPECT_EQ(box.text, Message901) << title;
        EXPECT_EQ(box.icon, "warning") << title;
        Window still = Refresh(dialog);
        EXPECT_TRUE(still.visible) << title << " stays open";
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(Text(Child(dialog, "Edit", 801 + static_cast<int>(i))), fields[i]);
        PressButton(dialog, "Cancel");
        WaitForWindowGone(dialog);
    }
    void Address(const std::string &text) {
        FillAndFinish(IDM_BUFFER_ADDRESS, "Move Address", {text});
    }
    void WaitForMain() { main = WaitForMainWindow(); }

    // Ctrl and a letter, as the keyboard sends them to whichever window has it.
    void CtrlKey(char letter) {
        Key(VK_CONTROL_, "down");
        Key(letter);
        Key(VK_CONTROL_, "up");
    }
    // Waits until the view's thread has the keyboard on `window` and it is in the foreground.
    void WaitForKeyboardOn(const Window &window, const std::string &what) {
        std::string seen;
        WaitUntil(
            [&] {
                auto lines = Call({"focus", window.handle});
                if (lines.empty() || lines[0].size() < 3)
                    return false;
                seen = "active " + lines[0][0] + ", focus " + lines[0][1] + ", foreground " +
                       lines[0][2];
                return lines[0][1] == window.handle && lines[0][2] == window.handle;
            },
            what, Deadline(8000), [&] { return seen + ", wanted " + window.handle; });
    }
    // A message box of the program, not yet answered.
    Window WaitForBox() {
        std::optional<Window> box;
        WaitUntil([&] { return (box = FindBox()).has_value(); }, "a message box");
        return box.value_or(Window{});
    }
};
} // namespace

TEST_F(BufferGui, KeysMoveTheCaretAndStopAtTheEdges) {
    Start();
    OpenView();
    Picture p = WaitForTop(0);
    WaitForCaret({0, 0}, "caret on the first byte");
    EXPECT_EQ(p.text[0].substr(10, 6), "00 01 ");
    EXPECT_EQ(p.colours[0][10], 'b') << "the header is blue";
    EXPECT_EQ(p.colours[1][1], 'b') << "the address labels are blue";
    EXPECT_EQ(p.colours[1][10], 'k') << "the bytes are black";
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(p.Label(row), Label(16 * row));

    // Up and Left on the first byte do nothing; Right then shows it.
    Press(VK_UP_);
    Press(VK_LEFT_);
    Press(VK_RIGHT_);
    WaitForCaret({0, 1}, "Right after Up and Left on the first byte");
    Press(VK_LEFT_);
    WaitForCaret({0, 0}, "Left");
    Press(VK_DOWN_);
    WaitForCaret({1, 0}, "Down");
    Press(VK_LEFT_);
    WaitForCaret({0, 15}, "Left from column 0 to the row above");
    Press(VK_RIGHT_);
    WaitForCaret({1, 0}, "Right from column 15 to the row below");

    // Pages, row and column kept.
    Press(VK_NEXT_);
    WaitForTop(0x100);
    WaitForCaret({1, 0}, "Page Down keeps the caret's cell");
    Press(VK_PRIOR_);
    WaitForTop(0);
    Address("80");
    WaitForTop(0x80);
    Press(VK_PRIOR_);
    WaitForTop(0);

    // Right at the end of the page scrolls one line in; the caret lands on address 0x200.
    Address("100");
    WaitForTop(0x100);
    ClickCell(15, 15);
    WaitForCaret({15, 15}, "click on the last byte of the page");
    Press(VK_RIGHT_);
    p = WaitForTop(0x110);
    WaitForCaret({15, 0}, "Right wrapped onto the new line");
    EXPECT_EQ(p.Label(15), "00000200");
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(p.Label(row), Label(0x110 + 16 * row)) << "after the bitmap scroll";
    // Down on the last row scrolls one more; Up on the first row goes back one line.
    Press(VK_DOWN_);
    p = WaitForTop(0x120);
    EXPECT_EQ(p.Label(15), "00000210");
    EXPECT_EQ(p.text[0].substr(10, 6), "00 01 ") << "the header stays";

    // The end of the image: Page Down stops at 0x7FFF00; Right and Down do nothing there.
    Address("7FFE80");
    WaitForTop(0x7FFE80);
    Press(VK_NEXT_);
    WaitForTop(0x7FFF00);
    Press(VK_NEXT_);
    ClickCell(15, 15);
    WaitForCaret({15, 15}, "the last byte of the image");
    Press(VK_RIGHT_);
    Press(VK_DOWN_);
    Press(VK_LEFT_);
    WaitForCaret({15, 14}, "Left after Right and Down on the last byte");
    p = WaitForTop(0x7FFF00);
    EXPECT_EQ(p.Label(15), "007FFFF0");
}

TEST_F(BufferGui, TypingReplacesNibblesAndTheAsciiColumnFollows) {
    Start();
    OpenView();
    WaitForTop(0);
    Shot("before");
    Type("a");
    Picture p = WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "AF"; }, "AF");
    WaitForCaret({0, 0}, "a single digit leaves the caret");
    Type("5");
    p = WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "A5"; }, "A5");
    WaitForCaret({0, 1}, "the second digit moves the caret on");
    // Characters that are no hex digits change nothing.
    Type("gz");
    Type("417F801F20");
    p = WaitForPicture([](const Picture &p) { return p.Byte(0, 5) == "20"; }, "six bytes typed");
    Shot("after");
    EXPECT_EQ(p.text[1].substr(10, 18), "A5 41 7F 80 1F 20 ");
    EXPECT_EQ(p.text[1].substr(58, 7), ".A\x7F.. .") << "0x7F is itself, 0x80 and 0x1F are dots";
    WaitForCaret({0, 6}, "after six bytes");

    // The typed edits count as unsaved: New asks first.
    Command(main, IDM_NEW);
    MessageBoxContent prompt = Answer("Cancel");
    EXPECT_EQ(prompt.text, "Save current changes in Nothing?");
}

TEST_F(BufferGui, ClicksPickTheByteUnderThePointerAndKeepTheNibble) {
    Start();
    OpenView();
    WaitForTop(0);
    CaretNow();
    ASSERT_GT(cw, 0);
    ClickAt(10 * cw, ch);
    WaitForCaret({0, 0}, "the first pixel of the first byte");
    ClickAt(57 * cw, 17 * ch - 1);
    WaitForCaret({15, 15}, "the last pixel that counts");
    ClickAt(12 * cw + cw / 2, 3 * ch);
    WaitForCaret({2, 0}, "the gap after a byte belongs to it");
    // Outside the bytes: below the last row, left of the first column, the ASCII column.
    ClickAt(20 * cw, 17 * ch);
    ClickAt(10 * cw - 1, 5 * ch);
    ClickAt(60 * cw, 5 * ch);
    ClickAt(20 * cw, ch - 1);
    // Input comes in order: Right after the ignored clicks starts from where the caret was.
    Press(VK_RIGHT_);
    WaitForCaret({2, 1}, "Right after the ignored clicks");
    ClickCell(4, 4);
    WaitForCaret({4, 4}, "a click on a byte");

    // One digit typed, then a click: the next digit replaces the clicked byte's low half.
    Type("3");
    WaitForPicture([](const Picture &p) { return p.Byte(4, 4) == "3F"; }, "3F");
    ClickCell(6, 9);
    WaitForCaret({6, 9}, "clicked byte");
    Type("4");
    WaitForPicture([](const Picture &p) { return p.Byte(6, 9) == "F4"; }, "F4");
    WaitForCaret({6, 10}, "the caret moved on after the low half");
}

TEST_F(BufferGui, AddressMovesTheFirstLineAndRefusesWhatIsOutside) {
    Start();
    OpenView();
    ClickCell(2, 3);
    WaitForCaret({2, 3}, "caret placed");
    Address("123");
    Picture p = WaitForTop(0x123);
    EXPECT_EQ(p.Label(1), "00000133");
    EXPECT_EQ(p.Label(2), "00000143");
    WaitForCaret({2, 3}, "the caret keeps its row and column");
    Address("xyz");
    WaitForTop(0);
    Address("7FFFFF");
    WaitForTop(0x7FFF00);
    Address("200");
    WaitForTop(0x200);

    ExpectRefused(IDM_BUFFER_ADDRESS, "Move Address", {"FFFFFFFF"});
    WaitForTop(0x200);
    ExpectRefused(IDM_BUFFER_ADDRESS, "Move Address", {""});

    // Escape and the close box do not close the dialog.
    Command(view, IDM_BUFFER_ADDRESS);
    Window dialog = WaitForDialog("Move Address");
    Foreground(dialog);
    Key(VK_ESCAPE_);
    PostMessageTo(dialog, WM_CLOSE_, 0, 0);
    SendMessageTo(dialog, 0, 0, 0);
    EXPECT_TRUE(Refresh(dialog).visible);
    PressButton(dialog, "Cancel");
    WaitForWindowGone(dialog);
    WaitForTop(0x200);
}

TEST_F(BufferGui, SearchFindsTheEndIncludedAndSaysWhenNothingIsThere) {
    Start();
    OpenView();
    ClickCell(2, 0);
    Type("41");
    WaitForPicture([](const Picture &p) { return p.Byte(2, 0) == "41"; }, "0x41 at 0x20");
    Address("300");
    WaitForTop(0x300);

    // No caption; the last label ends in a full-width colon.
    Command(view, IDM_BUFFER_SEARCH);
    Window search = WaitForDialog("");
    std::vector<std::string> labels;
    for (const Window &c : Children(search))
        if (c.className == "Static")
            labels.push_back(c.title);
    EXPECT_EQ(labels, (std::vector<std::string>{"Search Date", "Search StartAddress",
                                                "Search End Address", "Search Date\x81\x46"}));
    PressButton(search, "Cancel");
    WaitForWindowGone(search);

    for (int run = 0; run < 2; ++run) {
        Window dialog = Fill(IDM_BUFFER_SEARCH, "", {"10", "20", "41"});
        MessageBoxContent found = Answer();
        EXPECT_EQ(found.text, "Data were found. ");
        EXPECT_EQ(found.icon, "warning");
        WaitForWindowGone(dialog);
        WaitForTop(0x20);
        WaitForCaret({0, 0}, "the found byte under the caret");
        Address("300");
    }

    Window dialog = Fill(IDM_BUFFER_SEARCH, "", {"10", "1F", "41"});
    MessageBoxContent none = Answer();
    EXPECT_EQ(none.text, "Data Are Not Found.\n");
    WaitForWindowGone(dialog);
    WaitForTop(0x300);

    ExpectRefused(IDM_BUFFER_SEARCH, "", {"20", "20", "41"});
    ExpectRefused(IDM_BUFFER_SEARCH, "", {"10", "20", "100"});
}

TEST_F(BufferGui, FillAndReverseChangeTheRangeAndRefuseBadFields) {
    Start();
    OpenView();
    Window dialog = Fill(IDM_BUFFER_FILL, "Fill", {"10", "1F", "A5"});
    MessageBoxContent done = Answer();
    EXPECT_EQ(done.text, " Fillcommand Completion.");
    EXPECT_EQ(done.icon, "information");
    WaitForWindowGone(dialog);
    Picture p = WaitForPicture([](const Picture &p) { return p.Byte(1, 15) == "A5"; }, "filled");
    EXPECT_EQ(p.Byte(1, 0), "A5");
    EXPECT_EQ(p.Byte(0, 15), "FF");
    EXPECT_EQ(p.Byte(2, 0), "FF");
    ExpectRefused(IDM_BUFFER_FILL, "Fill", {"10", "1F", "100"});
    ExpectRefused(IDM_BUFFER_FILL, "Fill", {"10", "1F", ""});

    dialog = Fill(IDM_BUFFER_REVERSE, "Reverse", {"18", "27"});
    done = Answer();
    EXPECT_EQ(done.text, "Reverse command Is Completed.");
    EXPECT_EQ(done.icon, "information");
    WaitForWindowGone(dialog);
    p = WaitForTop(0x10);
    WaitForCaret({0, 8}, "the caret on the range's first byte");
    EXPECT_EQ(p.Byte(0, 7), "A5");
    EXPECT_EQ(p.Byte(0, 8), "5A");
    EXPECT_EQ(p.Byte(1, 7), "00");
    EXPECT_EQ(p.Byte(1, 8), "FF");
    ExpectRefused(IDM_BUFFER_REVERSE, "Reverse", {"18", ""});
    ExpectRefused(IDM_BUFFER_REVERSE, "Reverse", {"27", "18"});
}

TEST_F(BufferGui, CopyAndMoveHandleOverlapsAndRefuseThePastTheEnd) {
    Start();
    OpenView();
    Type("000102030405060708090A0B0C0D0E0F");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 15) == "0F"; }, "0x00 to 0x0F typed");

    Window dialog = Fill(IDM_BUFFER_COPY, "Copy", {"0", "F", "8"});
    MessageBoxContent done = Answer();
    EXPECT_EQ(done.text, "Copy command Is Completed.");
    EXPECT_EQ(done.icon, "information");
    WaitForWindowGone(dialog);
    Picture p = WaitForTop(0);
    WaitForCaret({0, 8}, "the caret on the destination");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.Byte(0, i), HexByte(i)) << "kept at " << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.Byte((8 + i) / 16, (8 + i) % 16), HexByte(i)) << "copied " << i;

    // Move 0x08-0x17 (the copy) back to 0x00: the old bytes at 0x00-0x0F, 0xFF at 0x10-0x17.
    Command(view, IDM_BUFFER_MOVE);
    dialog = WaitForDialog("Move");
    SetText(Child(dialog, "Edit", 801), "8");
    SetText(Child(dialog, "Edit", 802), "17");
    SetText(Child(dialog, "Edit", 803), "0");
    PressButton(dialog, "OK");
    done = Answer();
    EXPECT_EQ(done.text, "Move command Is Completed");
    WaitForWindowGone(dialog);
    p = WaitForPicture([](const Picture &p) { return p.Byte(1, 0) == "FF"; }, "moved");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.Byte(0, i), HexByte(i)) << "moved " << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.Byte(1, i), "FF") << "vacated " << i;

    ExpectRefused(IDM_BUFFER_COPY, "Copy", {"0", "F", "7FFFF1"});
    ExpectRefused(IDM_BUFFER_MOVE, "Move", {"100", "1FF", "7FFF01"});
    ExpectRefused(IDM_BUFFER_COPY, "Copy", {"F", "F", "20"});
}

TEST_F(BufferGui, ClearAsksThenErasesAndClearsTheProgrammerOnce) {
    Start(22);
    OpenView();
    Type("12");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "12"; }, "12 typed");

    Command(view, IDM_BUFFER_CLEAR);
    MessageBoxContent question = Answer("Cancel");
    EXPECT_EQ(question.text, "Date Are Erased In Buffer.\nOK\x81\x48");
    EXPECT_EQ(question.icon, "information");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    SendMessageTo(view, 0, 0, 0);
    EXPECT_EQ(ReadPicture().Byte(0, 0), "12") << "Cancel leaves the image";
    EXPECT_EQ(Count(sim.ReadLog(), "CMD CL"), 0u);

    Command(view, IDM_BUFFER_CLEAR);
    Answer("OK");
    MessageBoxContent done = Answer();
    EXPECT_EQ(done.text, "Buffer\x81\x40"
                         "Clear\x81\x40"
                         "Command\x81\x40"
                         "Is\x81\x40"
                         "Completion.");
    EXPECT_EQ(done.icon, "information");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "erased");
    EXPECT_TRUE(sim.WaitForLog("CMD CL", std::chrono::seconds(3)));
    EXPECT_EQ(Count(sim.ReadLog(), "CMD CL"), 1u);
    WaitForMain();
    EXPECT_TRUE(Refresh(view).enabled);
}

// A programmer that does not answer the clear: the image is cleared all the same, the warning
// says the programmer may still hold the old data, both windows come back, and the link counts as
// lost, so that once the programmer is switched off and on the next device command finds it.
TEST_F(BufferGui, ClearWithASilentProgrammerWarnsAndTheNextCommandReconnects) {
    const std::string linkPath = SimTempPath("com1");
    const std::vector<std::string> programmer = {"--device", "0E,ATMEL,AT28C64"};
    // The probe's ON, VR and 33 and the restore's US0, US1, US2, TS, BS0 and TW are answered;
    // the clear's CL is not.
    std::vector<std::string> silent = programmer;
    silent.insert(silent.end(), {"--silent-after", "9"});
    Start(33, silent, linkPath);
    OpenView();
    Type("12");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "12"; }, "12 typed");

    Command(view, IDM_BUFFER_CLEAR);
    Answer("OK");
    MessageBoxContent warning = Answer("OK", Deadline(60000));
    EXPECT_EQ(warning.text, "The buffer is cleared, but Quorvel did not answer the clear command.\n"
                            "Quorvel's own buffer may still hold the old data.\n"
                            "Check the power supply and the cable of Quorvel.");
    EXPECT_EQ(warning.icon, "warning");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "erased");
    EXPECT_EQ(Count(sim.ReadLog(), "CMD CL"), 1u);
    WaitForMain();
    EXPECT_TRUE(Refresh(main).enabled);
    EXPECT_TRUE(Refresh(view).enabled);

    // Switched off and on behind the same port.
    sim.Stop();
    std::vector<std::string> args = {"--model", "33", "--speed", "9600"};
    args.insert(args.end(), programmer.begin(), programmer.end());
    StartSimulator(args, linkPath);
    ASSERT_FALSE(HasFatalFailure());
    Command(main, IDM_BLANK_CHECK);
    MessageBoxContent result = Answer("OK", Deadline(60000));
    EXPECT_EQ(result.text.find("Blank Check OK"), 0u) << result.text;
    WaitForMain();
    EXPECT_TRUE(Refresh(main).enabled);
}

TEST_F(BufferGui, ClearWithAQuorvel11SendsNothing) {
    Start(11);
    OpenView();
    Type("12");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "12"; }, "12 typed");
    std::string before = sim.ReadLog();
    Command(view, IDM_BUFFER_CLEAR);
    Answer("OK");
    MessageBoxContent done = Answer();
    EXPECT_EQ(done.text.substr(0, 6), "Buffer");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "erased");
    EXPECT_EQ(Count(sim.ReadLog(), "CMD "), Count(before, "CMD ")) << sim.ReadLog();
}

TEST_F(BufferGui, ClosedViewReopensAtZeroAndTheProgramKeepsRunning) {
    Start();
    OpenView();
    Address("100");
    WaitForTop(0x100);
    Window first = view;

    PostMessageTo(view, WM_CLOSE_, 0, 0);
    WaitForWindowGone(first);
    OpenView();
    EXPECT_NE(view.handle, first.handle);
    WaitForTop(0);
    WaitForCaret({0, 0}, "a new view starts on the first byte");
    Type("7E");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "7E"; }, "an edit");
    SendMessageTo(main, 0, 0, 0);
    EXPECT_TRUE(ProgramRunning());
    EXPECT_TRUE(Refresh(main).visible);

    // The menu's Exit closes as the close box does; once more round, then the program ends well.
    Command(view, IDM_BUFFER_EXIT);
    WaitForWindowGone(view);
    OpenView();
    WaitForTop(0);
    EXPECT_EQ(ReadPicture().Byte(0, 0), "7E") << "the image outlives the view";
    EXPECT_TRUE(ProgramRunning());
    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(BufferGui, AnEditIsSavedToAFileAndComesBackWithALoad) {
    std::string dir = ScratchFolder("buffer");
    std::string path = dir + "/edited.bin";
    Start();
    OpenView();
    Type("A5");
    ClickCell(1, 2);
    Type("3C");
    WaitForPicture([](const Picture &p) { return p.Byte(1, 2) == "3C"; }, "two edits");

    // Save As binary, 0x00 to 0xFF.
    Command(main, IDM_SAVE_AS);
    Window chooser = WaitForWindow("#32770", "Save As");
    SetText(Child(chooser, "Edit", 1148), WindowsPath(path));
    Click(Child(chooser, "Button", 1));
    WaitForWindowGone(chooser);
    Window save = WaitForDialog("Quorvel for Win32", 803);
    Click(Child(save, "Button", 6103));
    SetText(Child(save, "Edit", 803), "FF");
    PressButton(save, "OK");
    WaitForMain();
    std::string saved = ReadWholeFile(path);
    ASSERT_EQ(saved.size(), 256u);
    EXPECT_EQ(static_cast<uint8_t>(saved[0]), 0xA5);
    EXPECT_EQ(static_cast<uint8_t>(saved[0x12]), 0x3C);
    EXPECT_EQ(static_cast<uint8_t>(saved[1]), 0xFF);

    // Erase the image, then load the file: the view shows it again once the load is done.
    Command(view, IDM_BUFFER_CLEAR);
    Answer("OK");
    Answer();
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "erased");
    Command(main, IDM_OPEN);
    EXPECT_EQ(Answer("No").text, "Save current changes in edited.bin?") << "Clear is an edit";
    Window open = WaitForWindow("#32770", "Open");
    SetText(Child(open, "Edit", 1148), WindowsPath(path));
    Click(Child(open, "Button", 1));
    WaitForWindowGone(open);
    Window load = WaitForDialog("Quorvel for Win32", 6103);
    WaitUntil([&] { return !Refresh(view).enabled; }, "the view held during the load");
    Click(Child(load, "Button", 6103));
    PressButton(load, "OK");
    WaitForMain();
    WaitUntil([&] { return Refresh(view).enabled; }, "the view given back after the load");
    Picture p = WaitForPicture(
        [](const Picture &p) { return p.Byte(0, 0) == "A5" && p.Byte(1, 2) == "3C"; },
        "the loaded bytes");
    EXPECT_EQ(p.Byte(0, 1), "FF");
}

TEST_F(BufferGui, EditsWaitWhileTheMainWindowHasTheImage) {
    Start();
    OpenView();
    Command(view, IDM_BUFFER_FILL);
    Window dialog = WaitForDialog("Fill");
    SetText(Child(dialog, "Edit", 801), "0");
    SetText(Child(dialog, "Edit", 802), "F");
    SetText(Child(dialog, "Edit", 803), "12");

    // The main window's Open is under way (its file dialog holds the main window): the view is
    // held and the fill waits.
    Command(main, IDM_OPEN);
    Window open = WaitForWindow("#32770", "Open");
    WaitUntil([&] { return !Refresh(view).enabled; }, "the view held");
    PressButton(dialog, "OK");
    MessageBoxContent busy = Answer();
    EXPECT_EQ(busy.text,
              "The buffer is being read or written now.\nTry again when that has ended.");
    EXPECT_TRUE(Refresh(dialog).visible);
    PressButton(open, "Cancel");
    WaitForWindowGone(open);
    WaitForMain();

    PressButton(dialog, "OK");
    EXPECT_EQ(Answer().text, " Fillcommand Completion.");
    WaitForWindowGone(dialog);
    WaitUntil([&] { return Refresh(view).enabled; }, "the view given back");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 15) == "12"; }, "filled");
}

TEST_F(BufferGui, ViewHasItsMenuFontAndFixedSize) {
    Start();
    OpenView();
    WaitForTop(0);
    CaretNow();
    EXPECT_EQ(ch, 16) << "on a screen 1024 pixels wide the font is 16 pixels high";
    EXPECT_EQ(view.Width(), 75 * cw);
    EXPECT_EQ(view.owner, main.handle);
    const unsigned long WS_THICKFRAME_ = 0x00040000, WS_MINIMIZEBOX_ = 0x00020000,
                        WS_MAXIMIZEBOX_ = 0x00010000, WS_SYSMENU_ = 0x00080000;
    EXPECT_EQ(view.style & (WS_THICKFRAME_ | WS_MINIMIZEBOX_ | WS_MAXIMIZEBOX_), 0u);
    EXPECT_NE(view.style & WS_SYSMENU_, 0u);

    std::vector<std::pair<int, std::string>> items;
    for (const MenuItem &m : Menu(view))
        items.push_back({m.separator ? 0 : m.id, m.text});
    const std::vector<std::pair<int, std::string>> expected = {{-1, "Buffer Edit(&E)"},
                                                               {5020, "Undo(&U)\tCtrl+Z"},
                                                               {5021, "Redo(&Y)\tCtrl+Y"},
                                                               {0, ""},
                                                               {22, "Address(&A)"},
                                                               {23, "Search (&S)"},
                                                               {24, "Fill (&F)"},
                                                               {5012, "Copy(&P)"},
                                                               {25, "Move(&M)"},
                                                               {26, "Reverce(&R)"},
                                                               {27, "Clear (&C)"},
                                                               {0, ""},
                                                               {31, "Exit(&X)"}};
    EXPECT_EQ(items, expected);
}

TEST_F(BufferGui, AResultBoxTakesEnterAndCtrlZThenCtrlYTakeBackEveryEdit) {
    Start();
    OpenView();
    Type("12"); // byte 0
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "12"; }, "typed");
    Window dialog = Fill(IDM_BUFFER_FILL, "Fill", {"10", "1F", "A5"});
    Window box = WaitForBox();
    EXPECT_EQ(ReadMessageBox(box).text, " Fillcommand Completion.");
    // Nothing clicked or brought forward: the box has the keyboard as it shows.
    Key(VK_RETURN_);
    WaitForWindowGone(box);
    WaitForWindowGone(dialog);
    WaitForPicture([](const Picture &p) { return p.Byte(1, 0) == "A5"; }, "filled");
    WaitForKeyboardOn(view, "the keyboard back on the view after the box");

    dialog = Fill(IDM_BUFFER_REVERSE, "Reverse", {"18", "27"});
    box = WaitForBox();
    Key(VK_RETURN_);
    WaitForWindowGone(box);
    WaitForWindowGone(dialog);
    WaitForTop(0x10);
    WaitForPicture([](const Picture &p) { return p.Byte(0, 8) == "5A"; }, "reversed");
    Address("0");
    WaitForTop(0);
    WaitForKeyboardOn(view, "the keyboard back on the view after a dialog");

    CtrlKey('Z'); // the reverse
    WaitForPicture([](const Picture &p) { return p.Byte(1, 8) == "A5" && p.Byte(2, 0) == "FF"; },
                   "the reverse undone");
    CtrlKey('Z'); // the fill
    Picture p =
        WaitForPicture([](const Picture &p) { return p.Byte(1, 0) == "FF"; }, "the fill undone");
    EXPECT_EQ(p.Byte(1, 15), "FF");
    EXPECT_EQ(p.Byte(0, 0), "12") << "the typed byte is a step of its own";
    CtrlKey('Z'); // the typing
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "the typing undone");
    CtrlKey('Y');
    CtrlKey('Y');
    p = WaitForPicture([](const Picture &p) { return p.Byte(1, 0) == "A5"; }, "the fill redone");
    EXPECT_EQ(p.Byte(0, 0), "12");
    EXPECT_EQ(p.Byte(1, 8), "A5") << "the reverse not yet redone";
    // Undo, too, leaves the image changed: New asks again to save it.
    Command(main, IDM_NEW);
    EXPECT_EQ(Answer("No").text, "Save current changes in Nothing?");
    WaitForMain();
    Foreground(view);
    CtrlKey('Z');
    WaitForPicture([](const Picture &p) { return p.Byte(1, 0) == "FF"; }, "the fill undone");
    Command(main, IDM_NEW);
    EXPECT_EQ(Answer("Cancel").text, "Save current changes in Nothing?");
}

TEST_F(BufferGui, TheMouseWheelScrollsThePageByLines) {
    Start();
    OpenView();
    ClickCell(2, 3);
    WaitForCaret({2, 3}, "the clicked cell");
    auto client = Call({"client", view.handle});
    ASSERT_FALSE(client.empty());
    std::string x = std::to_string(std::atoi(client[0][0].c_str()) + 20 * cw);
    std::string y = std::to_string(std::atoi(client[0][1].c_str()) + 5 * ch);
    Call({"mouse", x, y, "wheel-120"}); // one notch towards the user: three lines on
    WaitForTop(0x30);
    WaitForCaret({2, 3}, "the caret on its cell");
    Call({"mouse", x, y, "wheel-240"});
    WaitForTop(0x90);
    Call({"mouse", x, y, "wheel720"}); // past the start: the first line is 0
    WaitForTop(0);
}

TEST_F(BufferGui, ClearIsUndoneFromTheMenuAndRedoneWithCtrlY) {
    Start(11);
    OpenView();
    Type("12");
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "12"; }, "12 typed");
    Command(view, IDM_BUFFER_CLEAR);
    Answer("OK");
    Answer();
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "erased");
    Command(view, IDM_BUFFER_UNDO);
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "12"; }, "the clear undone");
    WaitForKeyboardOn(view, "the keyboard on the view");
    CtrlKey('Y');
    WaitForPicture([](const Picture &p) { return p.Byte(0, 0) == "FF"; }, "the clear redone");
}
