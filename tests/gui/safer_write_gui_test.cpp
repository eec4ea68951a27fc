// Our own items of the device menu in the real program under Wine, with the programmer simulator on
// COM1: the checksum dialog against sha256sum and zlib run on the same bytes, and the safer
// write's check before writing and difference list, turned on in the settings file.
#include "gui_session.h"

#include <cstdio>

#include "tests/support/test_files.h"

namespace {
using namespace std::chrono_literals;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013, IdAll = 1203;
const int IdStart = 7101, IdEnd = 7102, IdCalculate = 7103, IdSum16 = 7104, IdCrc32 = 7105,
          IdSha256 = 7106, IdClose = 7108, IdDifferenceList = 7201, IdDifferenceOk = 7202;
const std::vector<std::string> Am27C256 = {"--device", "23,AMD,Am27C256"};

// The first word of what a command prints.
std::string FirstWordOf(const std::string &command) {
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out.substr(0, out.find_first_of(" \n"));
}

struct ToolValues {
    std::string sum16, crc32, sha256;
};
// The values of a file by the tools, and the 16-bit sum by plain addition.
ToolValues ValuesOf(const std::string &path, const std::string &bytes) {
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<uint8_t>(c);
    char text[8];
    std::snprintf(text, sizeof text, "%04X", sum & 0xFFFF);
    return {text,
            FirstWordOf("python3 -c \"import sys,zlib;print('%08x' % zlib.crc32(open(sys.argv[1],"
                        "'rb').read()))\" '" +
                        path + "'"),
            FirstWordOf("sha256sum '" + path + "'")};
}

class SaferWriteGui : public GuiSession {
protected:
    std::string dir;

    void SetUp() override {
        GuiSession::SetUp();
        dir = ScratchFolder("safer-write");
    }
    using GuiSession::Start;
    // A Quorvel-33 holding an Am27C256 on COM1, and the program up to its main window with the
    // device restored; `moreSettings` is added to the settings file.
    void Start(std::vector<std::string> extra = {}, const std::string &moreSettings = "") {
        std::vector<std::string> args = {"--model", "33", "--speed", "9600"};
        args.insert(args.end(), Am27C256.begin(), Am27C256.end());
        args.insert(args.end(), extra.begin(), extra.end());
        Start({.simulator = args,
               .settings = ConnectionSettings(33) + "[UserSelectDevice]\r\n" + moreSettings});
        WaitForStatus(" AMD   Am27C256");
    }
    // A device command through its range dialog (ALL) and confirmation.
    void RunCommand(int command, const std::string &title, const std::string &end) {
        Command(main, command);
        Window dialog = WaitForWindow("#32770", title);
        SetText(Child(dialog, "Edit", IdDeviceStart), "0");
        SetText(Child(dialog, "Edit", IdDeviceEnd), end);
        SetText(Child(dialog, "Edit", IdBufferStart), "0");
        Click(Child(dialog, "Button", IdAll));
        PressButton(dialog, "OK");
        EXPECT_EQ(0u, Answer("OK").text.find("Device("));
    }
};
} // namespace

TEST_F(SaferWriteGui, ChecksumDialogShowsWhatTheToolsComputeForTheDeviceRange) {
    const std::string data = RandomBytes(0x8000, 11);
    const std::string file = dir + "/image.bin";
    WriteWholeFile(file, data);
    const std::string part = dir + "/part.bin";
    WriteWholeFile(part, data.substr(0x10, 0x10));
    const ToolValues whole = ValuesOf(file, data), piece = ValuesOf(part, data.substr(0x10, 0x10));

    Start();
    Command(main, IDM_OPEN);
    Window open = WaitForWindow("#32770", "Open");
    SetText(Child(open, "Edit", 1148), WindowsPath(file));
    Click(Child(open, "Button", 1));
    WaitForWindowGone(open);
    Window load = WaitForDialogWith(6100);
    Click(Child(load, "Button", 6103));
    PressButton(load, "OK");
    WaitForWindowGone(load);
    main = WaitForMainWindow(60s);

    // Opened on the device's range, with the values of the whole chip image.
    Command(main, IDM_CHECKSUM);
    Window dialog = WaitForDialogWith(IdSha256, "Checksum");
    EXPECT_EQ("000000", Text(Child(dialog, "Edit", IdStart)));
    EXPECT_EQ("007FFF", Text(Child(dialog, "Edit", IdEnd)));
    EXPECT_EQ(whole.sum16, Text(Child(dialog, "Edit", IdSum16)));
    EXPECT_EQ(whole.crc32, Text(Child(dialog, "Edit", IdCrc32)));
    EXPECT_EQ(whole.sha256, Text(Child(dialog, "Edit", IdSha256)));

    // Another range.
    SetText(Child(dialog, "Edit", IdStart), "10");
    SetText(Child(dialog, "Edit", IdEnd), "1F");
    Click(Child(dialog, "Button", IdCalculate));
    WaitUntil([&] { return Text(Child(dialog, "Edit", IdSha256)) == piece.sha256; },
              "the SHA-256 of 10-1F");
    EXPECT_EQ(piece.sum16, Text(Child(dialog, "Edit", IdSum16)));
    EXPECT_EQ(piece.crc32, Text(Child(dialog, "Edit", IdCrc32)));

    // A range backwards is refused as the edit dialogs refuse theirs, and the values stay.
    SetText(Child(dialog, "Edit", IdEnd), "F");
    Click(Child(dialog, "Button", IdCalculate));
    Answer("OK");
    EXPECT_EQ(piece.sha256, Text(Child(dialog, "Edit", IdSha256)));
    Click(Child(dialog, "Button", IdClose));
    WaitForWindowGone(dialog);
    ExpectMainWindowBack();
}

TEST_F(SaferWriteGui, CheckBeforeWritingAsksAboutAWrittenByteAndNoWritesNothing) {
    // The chip holds 00 at 0010; the erased image wants FF there.
    Start({"--not-blank", "10=00"}, "[SaferWrite]\r\nCheckBeforeWrite=1\r\n");
    RunCommand(IDM_WRITE, "Write", "FF");
    MessageBoxContent question = Answer("No", 60s);
    EXPECT_EQ("1 byte(s) on the chip would need a bit to go from 0 to 1.\n"
              "An EPROM or a flash chip has to be erased first.\n\n"
              "000010  chip 00  image FF\n"
              "\nWrite anyway?",
              question.text);
    EXPECT_EQ("warning", question.icon);
    EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), question.buttons);
    ExpectMainWindowBack();
    EXPECT_TRUE(sim.ReadLog().find("CMD RD") != std::string::npos) << "the chip was not read";
    EXPECT_EQ(std::string::npos, sim.ReadLog().find("CMD WT")) << "the chip was written";
}

TEST_F(SaferWriteGui, CompareDifferenceIsFollowedByTheFullList) {
    Start({"--not-blank", "10=00"}, "[SaferWrite]\r\nListDifferences=1\r\n");
    RunCommand(IDM_COMPARE, "Verify", "FF");
    // The compare's own report first, as always.
    MessageBoxContent report = Answer("OK", 60s);
    EXPECT_NE(std::string::npos, report.text.find("0010")) << report.text;
    Window list = WaitForDialogWith(IdDifferenceList, "Differences", 60s);
    EXPECT_EQ("1 byte(s) on the chip differ from the image:\r\n000010  chip 00  image FF\r\n",
              Text(Child(list, "Edit", IdDifferenceList)));
    Click(Child(list, "Button", IdDifferenceOk));
    WaitForWindowGone(list);
    ExpectMainWindowBack();
}

TEST_F(SaferWriteGui, MenuItemsTurnTheChecksOnAndOffAndTheFileKeepsThem) {
    Start();
    Command(main, IDM_CHECK_BEFORE_WRITE);
    Command(main, IDM_LIST_DIFFERENCES);
    Command(main, IDM_LIST_DIFFERENCES);
    Command(main, IDM_EXIT);
    EXPECT_EQ(0, WaitForExit());
    const std::string ini = ReadSettingsFile().value_or("");
    EXPECT_NE(std::string::npos,
              ini.find("[SaferWrite]\r\nCheckBeforeWrite=1\r\nListDifferences=0\r\n"))
        << ini;
}
