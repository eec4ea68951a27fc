// The help window under Wine: opened from the Help menu and by F1, the guide laid out as rich
// text (no Markdown marks left), the contents list jumping to its sections, closed at exit.
#include "gui_session.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/help_markdown.h"
#include "app/help_pictures.h"
#include "tests/support/test_files.h"

namespace {
const int VK_F1 = 0x70;
const int VK_HOME = 0x24;
const int VK_END = 0x23;
const int VK_DOWN = 0x28;
const unsigned WM_KEYDOWN = 0x0100;
const unsigned WM_KEYUP = 0x0101;
const unsigned EM_GETSEL = 0x00B0;
const unsigned EM_GETFIRSTVISIBLELINE = 0x00CE;
const unsigned EM_EXLINEFROMCHAR = 0x0436;
const unsigned EM_LINEFROMCHAR = 0x00C9;
const unsigned LB_GETCOUNT = 0x018B;
const unsigned LB_GETCURSEL = 0x0188;
const int HelpContentsId = 3101;
const int HelpTextId = 3102;
const unsigned EM_POSFROMCHAR = 0x00D6;

const char Settings[] = "[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n"
                        "[CommPort]\r\nCommName=COM9\r\nCommSpeed=38400\r\n"
                        "[WindowData]\r\nbottom=180\r\nleft=20\r\nright=620\r\ntop=20\r\n";

// A PNG's own size, from its header.
bool PngSize(const std::string &path, int &width, int &height) {
    std::string png = ReadWholeFile(path);
    if (png.size() < 24 || png.substr(12, 4) != "IHDR")
        return false;
    auto be32 = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 |
                                static_cast<unsigned char>(png[at + 1]) << 16 |
                                static_cast<unsigned char>(png[at + 2]) << 8 |
                                static_cast<unsigned char>(png[at + 3]));
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// The guide laid out as the program lays it out, with the pictures the program builds in (their
// sizes from the files; where things fall does not depend on them).
HelpLayout GuideLayout(int textWidth = 400) {
    HelpPictures pictures;
    pictures.size = [](const std::string &target, int &width, int &height) {
        return HelpPictureResource(target) != 0 &&
               PngSize(std::string(QV_SOURCE_DIR) + "/docs/" + target, width, height);
    };
    pictures.bitmapHex = [](const std::string &, int, int) { return std::string(); };
    pictures.textWidth = textWidth;
    return LayOutHelp(
        ParseHelpMarkdown(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/docs/user-guide.md")),
        pictures);
}

// The guide's sections as the program lays them out, from the same source file.
std::vector<HelpSection> GuideSections() {
    std::vector<HelpSection> sections;
    for (const HelpSection &s : GuideLayout().sections)
        if (s.level <= 3)
            sections.push_back(s);
    return sections;
}

// What the screenshot `png` (8-bit RGB rows, filter 0, as scripts/screen-png.py writes it) has
// in a rectangle: how many colours, and how many pixels are clearly blue and clearly red.
struct Pixels {
    int colours = -1;
    int blue = 0;
    int red = 0;
};

Pixels PixelsIn(const std::string &png, int left, int top, int width, int height) {
    std::string out = png + ".pixels";
    std::string script =
        "import struct,sys,zlib\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "w,h=struct.unpack('>II',d[16:24])\n"
        "i=8;z=b''\n"
        "while i<len(d):\n"
        " n=struct.unpack('>I',d[i:i+4])[0];t=d[i+4:i+8]\n"
        " if t==b'IDAT': z+=d[i+8:i+8+n]\n"
        " i+=12+n\n"
        "r=zlib.decompress(z);s=1+3*w;l,u,W,H=map(int,sys.argv[2:6])\n"
        "p=[r[y*s+1+3*x:y*s+4+3*x] for y in range(u,u+H) for x in range(l,l+W)]\n"
        "print(len(set(p)),sum(1 for c in p if c[2]>c[0]+60),sum(1 for c in p if c[0]>c[2]+60))\n";
    std::string command = "python3 -c \"" + script + "\" '" + png + "' " + std::to_string(left) +
                          " " + std::to_string(top) + " " + std::to_string(width) + " " +
                          std::to_string(height) + " > '" + out + "'";
    Pixels pixels;
    if (std::system(command.c_str()) == 0)
        std::istringstream(ReadWholeFile(out)) >> pixels.colours >> pixels.blue >> pixels.red;
    std::remove(out.c_str());
    return pixels;
}

// The control's text as the driver reads it (code page 932, CR LF line ends), from the
// character `offset` on: the line ends counted as the control counts them, one character.
std::string TextFrom(const std::string &cp932, long offset) {
    long characters = 0;
    size_t i = 0;
    while (i < cp932.size() && characters < offset) {
        unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (c == '\r' && i + 1 < cp932.size() && cp932[i + 1] == '\n')
            i += 2;
        else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            i += 2;
        else
            i += 1;
        ++characters;
    }
    return cp932.substr(i);
}

std::string ToLower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class HelpTest : public GuiSession {
protected:
    // The rich edit control's class name differs in case between systems; its id does not.
    void PressKey(const Window &window, int key) {
        PostMessageTo(window, WM_KEYDOWN, key, 1);
        PostMessageTo(window, WM_KEYUP, key, 0xC0000001LL);
    }
    Window ChildWithId(const Window &parent, int id) {
        for (const Window &w : Children(parent))
            if (w.id == id)
                return w;
        ADD_FAILURE() << "no child " << id;
        return {};
    }
    void OpenProgram() { Start({.settings = Settings, .startup = Startup::Dismiss}); }
    // EM_GETSEL packs the caret into 16 bits, and the guide is longer than that: its low word
    // and the caret's line (EM_LINEFROMCHAR of -1) together tell where the caret is.
    bool CaretAt(const Window &text, long offset) {
        const long low = static_cast<long>(SendMessageTo(text, EM_GETSEL, 0, 0) & 0xFFFF);
        const long line = static_cast<long>(SendMessageTo(text, EM_LINEFROMCHAR, -1, 0));
        return low == (offset & 0xFFFF) &&
               line == static_cast<long>(SendMessageTo(text, EM_EXLINEFROMCHAR, 0, offset));
    }
    // The control shows `section`: its caret is at the heading, the heading's line is the first
    // one shown (unless the text ends before it could be), and the heading's words are there.
    void ExpectShown(const Window &text, const HelpSection &section) {
        WaitUntil([&] { return CaretAt(text, section.offset); },
                  "the caret at \"" + section.title + "\"");
        long line = static_cast<long>(SendMessageTo(text, EM_EXLINEFROMCHAR, 0, section.offset));
        long first = static_cast<long>(SendMessageTo(text, EM_GETFIRSTVISIBLELINE, 0, 0));
        EXPECT_LE(first, line) << section.title;
        if (section.offset == 0) {
            EXPECT_EQ(first, 0);
        }
        EXPECT_EQ(TextFrom(Text(text), section.offset).substr(0, section.title.size()),
                  section.title);
    }
};

TEST_F(HelpTest, MenuOpensTheGuideLaidOutWithItsContentsAndHowToAtItsSection) {
    std::vector<HelpSection> sections = GuideSections();
    ASSERT_GE(sections.size(), 5u);
    OpenProgram();
    Command(main, IDM_HELP_CONTENTS);
    Window help = WaitForWindow("QuorvelHelp", "Quorvel for Win32 Help");
    Window text = ChildWithId(help, HelpTextId);
    Window contents = ChildWithId(help, HelpContentsId);
    EXPECT_EQ(ToLower(text.className), "richedit50w");
    std::string shown = Text(text);
    EXPECT_NE(shown.find("Connecting the programmer"), std::string::npos);
    EXPECT_NE(shown.find("qvprog convert"), std::string::npos);
    EXPECT_EQ(shown.find("## "), std::string::npos) << "no heading marks";
    EXPECT_EQ(shown.find("**"), std::string::npos) << "no emphasis marks";
    EXPECT_EQ(shown.find('`'), std::string::npos) << "no code marks";
    EXPECT_EQ(SendMessageTo(contents, LB_GETCOUNT, 0, 0), static_cast<long long>(sections.size()));
    EXPECT_EQ(SendMessageTo(contents, LB_GETCURSEL, 0, 0), 0);
    ExpectShown(text, sections[0]);

    Command(main, IDM_HELP_HOW_TO);
    size_t howTo = 0;
    while (howTo < sections.size() &&
           sections[howTo].title.find("Using this help") == std::string::npos)
        ++howTo;
    ASSERT_LT(howTo, sections.size());
    WaitUntil(
        [&] {
            return SendMessageTo(contents, LB_GETCURSEL, 0, 0) == static_cast<long long>(howTo);
        },
        "the Help How To entry");
    ExpectShown(text, sections[howTo]);
    EXPECT_GT(SendMessageTo(text, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "Help How To scrolls";

    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(HelpTest, F1OpensTheGuideAndTheContentsListJumpsToEachSection) {
    std::vector<HelpSection> sections = GuideSections();
    ASSERT_GE(sections.size(), 5u);
    OpenProgram();
    // A key as it arrives in the program's queue: the message loop turns F1 into the command.
    PressKey(main, VK_F1);
    Window help = WaitForWindow("QuorvelHelp", "Quorvel for Win32 Help");
    Window text = ChildWithId(help, HelpTextId);
    Window contents = ChildWithId(help, HelpContentsId);
    ExpectShown(text, sections[0]);

    // The keys the contents list gets: each one moves to a section as a reader would.
    PressKey(contents, VK_DOWN);
    WaitUntil([&] { return SendMessageTo(contents, LB_GETCURSEL, 0, 0) == 1; }, "the next entry");
    ExpectShown(text, sections[1]);
    PressKey(contents, VK_DOWN);
    WaitUntil([&] { return SendMessageTo(contents, LB_GETCURSEL, 0, 0) == 2; }, "the third entry");
    ExpectShown(text, sections[2]);
    PressKey(contents, VK_END);
    long long last = static_cast<long long>(sections.size()) - 1;
    WaitUntil([&] { return SendMessageTo(contents, LB_GETCURSEL, 0, 0) == last; },
              "the last entry");
    ExpectShown(text, sections.back());
    PressKey(contents, VK_HOME);
    WaitUntil([&] { return SendMessageTo(contents, LB_GETCURSEL, 0, 0) == 0; }, "the first entry");
    ExpectShown(text, sections[0]);

    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(FindWindow("QuorvelHelp", "").has_value());
}
TEST_F(HelpTest, OpensAtASizeThatFitsClosesWithEscAndKeepsTheSizeItWasLeftAt) {
    OpenProgram();
    Command(main, IDM_HELP_CONTENTS);
    Window help = WaitForWindow("QuorvelHelp", "Quorvel for Win32 Help");
    EXPECT_EQ(help.Width(), 760);
    EXPECT_EQ(help.Height(), 560);
    EXPECT_EQ(help.left, (1024 - 760) / 2) << "centred on the screen";
    EXPECT_GE(help.top, 0);
    EXPECT_LE(help.bottom, 768);
    MoveWindow(help, 30, 20, 700, 500);
    // A real Esc, to whichever of its windows has the keys.
    Foreground(help);
    Key(0x1B);
    WaitForWindowGone(help);
    Command(main, IDM_HELP_CONTENTS);
    help = WaitForWindow("QuorvelHelp", "Quorvel for Win32 Help");
    EXPECT_EQ(help.Width(), 700);
    EXPECT_EQ(help.Height(), 500);
    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
    std::string settings = ReadSettingsFile().value_or("");
    EXPECT_NE(settings.find("[HelpWindow]\r\nwidth=700\r\nheight=500\r\n"), std::string::npos)
        << settings;
}

TEST_F(HelpTest, ASizeLeftOnALargerScreenIsCutToThisOne) {
    Start({.settings = std::string(Settings) + "[HelpWindow]\r\nwidth=1800\r\nheight=1000\r\n",
           .startup = Startup::Dismiss});
    Command(main, IDM_HELP_CONTENTS);
    Window help = WaitForWindow("QuorvelHelp", "Quorvel for Win32 Help");
    EXPECT_GE(help.left, 0);
    EXPECT_GE(help.top, 0);
    EXPECT_LE(help.right, 1024);
    EXPECT_LE(help.bottom, 768);
    EXPECT_GT(help.Width(), 900) << "as large as the screen allows";
}

// The guide's pictures are drawn where the guide has them, fitted to the text's width and never
// enlarged, and fitted again when the window narrows; the text after a picture starts below it.
TEST_F(HelpTest, PicturesShowInPlaceFittedToTheWidth) {
    HelpLayout guide = GuideLayout();
    ASSERT_FALSE(guide.pictures.empty());
    const HelpPlacedPicture &first = guide.pictures[0];
    int ownWidth = 0, ownHeight = 0;
    ASSERT_TRUE(PngSize(std::string(QV_SOURCE_DIR) + "/docs/" + first.target, ownWidth, ownHeight));
    OpenProgram();
    Command(main, IDM_HELP_CONTENTS);
    Window help = WaitForWindow("QuorvelHelp", "Quorvel for Win32 Help");
    Window text = ChildWithId(help, HelpTextId);
    // Where the control puts the picture's character and the one after its paragraph, in its
    // client area.
    auto top = [&](long offset) {
        return static_cast<int>((SendMessageTo(text, EM_POSFROMCHAR, offset, 0) >> 16) & 0xFFFF);
    };
    auto left = [&](long offset) {
        return static_cast<int>(SendMessageTo(text, EM_POSFROMCHAR, offset, 0) & 0xFFFF);
    };
    auto shownHeight = [&] { return top(first.offset + 2) - top(first.offset); };
    WaitUntil([&] { return shownHeight() > 20; }, "a picture's height in the text");
    auto client = Call({"client", text.handle});
    ASSERT_FALSE(client.empty());
    int originX = std::atoi(client[0][0].c_str()), originY = std::atoi(client[0][1].c_str());
    int room = std::atoi(client[0][2].c_str());
    int gap = shownHeight();
    EXPECT_LE(gap, ownHeight + 40) << "never enlarged";
    int expectedWidth = 0, expectedHeight = 0;
    FitHelpPicture(ownWidth, ownHeight, room, expectedWidth, expectedHeight);
    // The text leaves a picture its width less an indent and a margin.
    EXPECT_GE(gap, expectedHeight * 8 / 10) << "the picture's height: " << expectedHeight;

    std::string shot = std::string(QV_BINARY_DIR) + "/tests/gui/screenshots/help-picture.png";
    std::system(("mkdir -p '" + std::string(QV_BINARY_DIR) + "/tests/gui/screenshots'").c_str());
    Screenshot(shot);
    // A window's picture has many colours; text on white has few. The guide's first picture is
    // of the main window, whose title bar is blue: a picture with its red and blue swapped shows
    // it red.
    int x = originX + left(first.offset), y = originY + top(first.offset);
    Pixels picture = PixelsIn(shot, x, y, expectedWidth * 3 / 4, gap * 3 / 4);
    EXPECT_GT(picture.colours, 8) << "the picture is drawn (" << shot << ")";
    Pixels titleBar = PixelsIn(shot, x, y, expectedWidth * 3 / 4, gap / 6);
    EXPECT_GT(titleBar.blue, 10 * (titleBar.red + 1)) << "blue title bar (" << shot << ")";

    // Narrower: the picture follows the width once the resizing has paused.
    MoveWindow(help, help.left, help.top, 480, help.Height());
    WaitUntil([&] { return shownHeight() < gap * 3 / 4; }, "the picture narrowed with the window");

    Command(main, IDM_EXIT);
    EXPECT_EQ(WaitForExit(), 0);
}
} // namespace
