// The help window under Wine: opened from the Help menu and by F1, the guide laid out as rich
// text (no Markdown marks left), the contents list jumping to its sections, closed at exit.
#include "gui_session.h"

#include <cctype>

#include "app/help_markdown.h"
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
const unsigned LB_GETCOUNT = 0x018B;
const unsigned LB_GETCURSEL = 0x0188;
const int HelpContentsId = 3101;
const int HelpTextId = 3102;

const char Settings[] = "[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n"
                        "[CommPort]\r\nCommName=COM9\r\nCommSpeed=38400\r\n"
                        "[WindowData]\r\nbottom=180\r\nleft=20\r\nright=620\r\ntop=20\r\n";

// The guide's sections as the program lays them out, from the same source file.
std::vector<HelpSection> GuideSections() {
    const std::string text = ReadWholeFile(std::string(QV_SOURCE_DIR) + "/docs/user-guide.md");
    std::vector<HelpSection> sections;
    for (const HelpSection &s : LayOutHelp(ParseHelpMarkdown(text)).sections)
        if (s.level <= 3)
            sections.push_back(s);
    return sections;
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
    long Selection(const Window &text) {
        return static_cast<long>(SendMessageTo(text, EM_GETSEL, 0, 0) & 0xFFFF);
    }
    // The control shows `section`: its caret is at the heading, the heading's line is the first
    // one shown (unless the text ends before it could be), and the heading's words are there.
    void ExpectShown(const Window &text, const HelpSection &section) {
        WaitUntil([&] { return Selection(text) == section.offset; },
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
} // namespace
