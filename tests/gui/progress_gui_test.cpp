// The progress window of a long device operation in the real program under Wine, with the
// programmer simulator on COM1 paced at 9600 baud: its bar advances with the bytes read and it
// tells the time left; Esc stops the read between blocks with one box that says what was done,
// gives the main window back, and the next read works.
#include "gui_session.h"

#include <string>

namespace {
using namespace std::chrono_literals;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013, IdAll = 1203;
const unsigned PBM_GETPOS_ = 0x0408;
const int VK_ESCAPE_ = 0x1B;

class ProgressGui : public GuiSession {
protected:
    void StartRange(int command, const std::string &title, const std::string &end) {
        Command(main, command);
        Window dialog = WaitForWindow("#32770", title);
        SetText(Child(dialog, "Edit", IdDeviceStart), "0");
        SetText(Child(dialog, "Edit", IdDeviceEnd), end);
        SetText(Child(dialog, "Edit", IdBufferStart), "0");
        Click(Child(dialog, "Button", IdAll));
        PressButton(dialog, "OK");
        MessageBoxContent confirmation = Answer("OK");
        EXPECT_EQ(0u, confirmation.text.find("Device(")) << confirmation.text;
    }
    long long BarPosition(const Window &progress) {
        return SendMessageTo(Child(progress, "msctls_progress32", IDC_PROGRESS_BAR), PBM_GETPOS_, 0,
                             0);
    }
};
} // namespace

TEST_F(ProgressGui, ALongReadShowsItsBarAndTimeLeftAndEscCancelsIt) {
    // 32 KiB read at 9600 baud take most of a minute: the read is surely under way when Esc
    // comes.
    GuiSession::Start({.simulator = {"--model", "33", "--speed", "9600", "--pace", "--firmware",
                                     "1.58", "--device", "23,AMD,Am27C256"},
                       .settings = ConnectionSettings(33)});
    WaitForStatus(" AMD   Am27C256");
    StartRange(IDM_READ, "Read", "7FFF");
    std::optional<Window> progress;
    WaitUntil([&] { return (progress = FindProgress()).has_value(); }, "the progress window");
    long long first = 0;
    WaitUntil([&] { return (first = BarPosition(*progress)) > 0; }, "the bar moving", 60s);
    std::string left;
    WaitUntil(
        [&] {
            left = Text(Child(*progress, "Static", IDC_PROGRESS_TIME));
            return left.rfind("About ", 0) == 0;
        },
        "the time left", 60s);
    EXPECT_NE(std::string::npos, left.find(" left")) << left;
    WaitUntil([&] { return BarPosition(*progress) > first; }, "the bar advancing", 60s);
    EXPECT_TRUE(Refresh(Child(*progress, "Button", IDC_PROGRESS_CANCEL)).visible);

    Foreground(*progress);
    Key(VK_ESCAPE_);
    MessageBoxContent box = Answer("OK", 60s);
    EXPECT_EQ(0u, box.text.find("Read cancelled after 0x")) << box.text;
    EXPECT_NE(std::string::npos,
              box.text.find(" of 0x8000 bytes; the image holds the bytes read, the rest of the "
                            "range is as it was."))
        << box.text;
    EXPECT_EQ("information", box.icon);
    ExpectMainWindowBack();
    EXPECT_FALSE(FindBox().has_value()) << "a second box after the first";

    // The link is clean: the next read runs to its end.
    StartRange(IDM_READ, "Read", "FF");
    EXPECT_EQ(0u, Answer("OK", 120s).text.find("Check Sum OK"));
    ExpectMainWindowBack();
}
