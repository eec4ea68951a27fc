// The fonts the program draws in, measured inside the real program under Wine: the full-width
// signs of its texts in every window that shows them, a backslash that stays one in the menus,
// labels and digits whole in the controls their dialogs give them, and the hex view's cell. The
// test command runs this suite a second time with other monospace and Japanese fonts added to
// the machine's font configuration, which must change nothing.
#include "gui_session.h"

#include "app/option_dialog_ids.h"

namespace {
using namespace std::chrono_literals;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013, IdAll = 1203;
const int IdSha256 = 7106, IdClose = 7108;
const unsigned EM_GETMARGINS_ = 0x00D4;
const std::string Tilde = "\x81\x60", Percent = "\x81\x93", Dash = "\x81\x5C"; // ～ ％ ―
const std::vector<std::string> Am27C256 = {"--device", "23,AMD,Am27C256"};

class FontsGui : public GuiSession {
protected:
    using GuiSession::Start;
    void Start(const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {"--model", "33", "--speed", "9600"};
        args.insert(args.end(), Am27C256.begin(), Am27C256.end());
        args.insert(args.end(), extra.begin(), extra.end());
        Start({.simulator = args, .settings = ConnectionSettings(33) + "[UserSelectDevice]\r\n"});
        WaitForStatus(" AMD   Am27C256");
    }
    // Every one of the program's full-width signs shows as itself in the font of `control`.
    void ExpectSignsDrawn(const Window &control, const std::string &where) {
        FontSample font = Font(control, Tilde + Percent + Dash);
        ASSERT_EQ(font.glyphs.size(), 3u) << where;
        for (const FontSample::Glyph &g : font.glyphs)
            EXPECT_TRUE(g.drawn) << where << ": " << g.character << " is not in " << font.face
                                 << " (" << font.height << " pixels) nor in a font linked to it";
    }
};
} // namespace

// A write as a user runs it: the range dialog, the confirmation with its "～", and the progress
// window with its range and share done; each window's font has the signs.
TEST_F(FontsGui, FullWidthSignsShowInTheRangeDialogTheConfirmationAndTheProgress) {
    Start({"--pace"}); // at the line's own rate, so that the progress window stays a while
    Command(main, IDM_WRITE);
    Window dialog = WaitForWindow("#32770", "Write");
    ExpectSignsDrawn(Child(dialog, "Edit", IdDeviceStart), "the range dialog");
    SetText(Child(dialog, "Edit", IdDeviceStart), "0");
    SetText(Child(dialog, "Edit", IdDeviceEnd), "1FFF");
    SetText(Child(dialog, "Edit", IdBufferStart), "0");
    Click(Child(dialog, "Button", IdAll));
    PressButton(dialog, "OK");

    Window box = WaitForMessageBox();
    Window text = ChildByText(box, "Static", ReadMessageBox(box).text);
    EXPECT_NE(std::string::npos, text.title.find(Tilde)) << text.title;
    ExpectSignsDrawn(text, "the confirmation box");
    PressButton(box, "OK");

    std::optional<Window> progress;
    WaitUntil([&] { return (progress = FindProgress()).has_value(); }, "the progress window");
    std::optional<Window> line;
    WaitUntil(
        [&] {
            line = FindChild(*progress, "Static", IDC_PROGRESS_TEXT);
            return line && Text(*line).find(Tilde) != std::string::npos;
        },
        "the range in the progress window", 60s, [&] { return line ? Text(*line) : ""; });
    ExpectSignsDrawn(*line, "the progress window");
    Answer("OK", 120s);
    ExpectMainWindowBack();
}

// The menus (the recent-file list among them) are drawn in a Latin face with Japanese glyphs
// linked: a path keeps its backslashes, and a Japanese file name its characters.
TEST_F(FontsGui, MenuFontDrawsABackslashAndTheJapaneseCharacters) {
    Start();
    FontSample menu = Font(main, "\\" + Tilde + "\x83\x74\x83\x40\x83\x43\x83\x8B", true);
    EXPECT_FALSE(menu.japaneseFace) << "the menu font " << menu.face << " is a Japanese face";
    EXPECT_TRUE(menu.backslashIsNotYen) << menu.face << " draws a yen sign for the backslash";
    ASSERT_EQ(menu.glyphs.size(), 6u);
    for (const FontSample::Glyph &g : menu.glyphs)
        EXPECT_TRUE(g.drawn) << g.character << " is not in the menu font " << menu.face;
}

// The option dialog's labels are whole in their controls: a radio button's text beside its
// circle, a label's within its width.
TEST_F(FontsGui, OptionDialogLabelsFitTheirControls) {
    Start();
    Command(main, IDM_OPTION);
    Window options = WaitForWindow("#32770", "");
    // A radio button's circle and the gap after it: its text starts 18 pixels in.
    const int circle = 18;
    struct Label {
        const char *className;
        int id;
        int room;
    };
    for (const Label &label :
         {Label{"Button", IDC_OPTION_NORMAL, circle}, Label{"Button", IDC_OPTION_HISPEED, circle},
          Label{"Button", IDC_OPTION_EVENLOW, circle}, Label{"Button", IDC_OPTION_EVENHIGH, circle},
          Label{"Button", IDC_OPTION_CONFIRM, 2 * 2}, Label{"Static", IDC_OPTION_MODE_LABEL, 0},
          Label{"Static", IDC_OPTION_WORD_LABEL, 0}}) {
        Window control = Child(options, label.className, label.id);
        FontSample font = Font(control, "");
        EXPECT_GT(font.textWidth, 0) << control.title;
        EXPECT_LE(font.textWidth + label.room, control.Width())
            << "\"" << control.title << "\" in " << font.face << " " << font.height
            << " pixels is cut";
    }
    PressButton(options, "Cancel");
    WaitForWindowGone(options);
}

// The checksum dialog's SHA-256 field shows all its 64 digits, whichever digits they are (the
// program writes them in lower case).
TEST_F(FontsGui, ChecksumDialogShowsEverySha256Digit) {
    Start();
    Command(main, IDM_CHECKSUM);
    Window dialog = WaitForDialogWith(IdSha256, "Checksum");
    Window field = Child(dialog, "Edit", IdSha256);
    EXPECT_EQ(64u, Text(field).size());
    long long margins = SendMessageTo(field, EM_GETMARGINS_, 0, 0);
    auto client = Call({"client", field.handle});
    ASSERT_FALSE(client.empty());
    ASSERT_GE(client[0].size(), 4u);
    const int room = std::atoi(client[0][2].c_str()) - static_cast<int>(margins & 0xFFFF) -
                     static_cast<int>((margins >> 16) & 0xFFFF);
    for (char digit : std::string("0123456789abcdef")) {
        SetText(field, std::string(64, digit));
        FontSample font = Font(field, "");
        EXPECT_LE(font.textWidth, room)
            << "64 times '" << digit << "' in " << font.face << " " << font.height << " pixels";
    }
    Click(Child(dialog, "Button", IdClose));
    WaitForWindowGone(dialog);
}

// The hex view's "Courier New Bold" is the face it names, mapped to a font of fixed metrics, not
// whichever fixed-pitch font the machine lists first: 16 pixels on a screen 1024 pixels wide.
TEST_F(FontsGui, HexViewFontIsItsOwnFaceAtItsSize) {
    auto answer = Call({"viewfont"});
    ASSERT_EQ(answer.size(), 1u);
    ASSERT_EQ(answer[0].size(), 2u);
    EXPECT_EQ("Courier New Bold", answer[0][0]);
    EXPECT_EQ("16", answer[0][1]);
}
