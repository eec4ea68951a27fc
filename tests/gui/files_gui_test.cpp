// Data files under Wine: Open and Save As through the common dialogs, the LOADFILE preselection
// and fields, SAVEFILE's range check, the save prompt's Yes, the title after a failed load, and an
// 8 MiB load.
#include "gui_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "buffer/image_buffer.h"
#include "files/file_transfer.h"
#include "tests/support/test_files.h"

namespace {
const unsigned BM_GETCHECK = 0x00F0;
const unsigned WM_CLOSE = 0x0010;

class FilesGui : public GuiSession {
protected:
    std::string dir;

    void SetUp() override {
        GuiSession::SetUp();
        dir = ScratchFolder("files");
    }
    // No programmer: the program up to its main window, whatever start-up asks.
    void Start() { Launch(Startup::Dismiss); }
    void Exit() {
        Command(WaitForMainWindow(), IDM_EXIT);
        WaitForExit();
    }
    // Runs a common file dialog (Open or Save As) to `unixPath`.
    void ChooseInDialog(int command, const std::string &dialogTitle, const std::string &unixPath) {
        Command(main, command);
        Window dialog = WaitForWindow("#32770", dialogTitle);
        SetText(Child(dialog, "Edit", 1148), WindowsPath(unixPath));
        Click(Child(dialog, "Button", 1));
        WaitForWindowGone(dialog);
    }
    int CheckedFormat(const Window &dialog) {
        for (int id = 6100; id <= 6103; ++id)
            if (SendMessageTo(Child(dialog, "Button", id), BM_GETCHECK, 0, 0) == 1)
                return id - 6099;
        return 0;
    }
    std::string FieldText(const Window &dialog, int id) { return Text(Child(dialog, "Edit", id)); }
    // Save As of the whole image in binary form; returns the file written.
    std::string SaveWholeImageAsBinary(const std::string &unixPath) {
        ChooseInDialog(IDM_SAVE_AS, "Save As", unixPath);
        Window save = WaitForDialogWith(803);
        Click(Child(save, "Button", 6103));
        SetText(Child(save, "Edit", 803), "7FFFFF");
        PressButton(save, "OK");
        main = WaitForMainWindow(std::chrono::milliseconds(60000));
        return ReadWholeFile(unixPath);
    }
    void WaitForTitle(const std::string &title) {
        WaitUntil([&] { return Refresh(main).title == title; }, "title " + title);
    }
    // Open of `unixPath` with LOADFILE's offset and buffer start typed in, up to its title.
    void OpenWithOffset(const std::string &unixPath, const char *offset, const char *bufferStart) {
        ChooseInDialog(IDM_OPEN, "Open", unixPath);
        Window load = WaitForDialogWith(6100);
        SetText(Child(load, "Edit", 801), offset);
        SetText(Child(load, "Edit", 802), bufferStart);
        PressButton(load, "OK");
        WaitForWindowGone(load);
        main = WaitForMainWindow();
        WaitForTitle("Quorvel for Win32 - " + std::filesystem::path(unixPath).filename().string());
    }
    // SAVEFILE's offset, start and end typed in.
    void TypeSaveRange(const Window &save, const char *offset, const char *start, const char *end) {
        SetText(Child(save, "Edit", 801), offset);
        SetText(Child(save, "Edit", 802), start);
        SetText(Child(save, "Edit", 803), end);
    }
};

TEST_F(FilesGui, LoadfilePreselectsByFirstByteAndCancelChangesNothing) {
    // The first byte decides the format: ':' gives 1, 'S' gives 2, '/' gives 3 and anything else
    // 4, a lower-case 's' included. The last content starts with a zero byte, so its length is
    // passed; without it the string would be empty.
    const std::pair<std::string, int> files[] = {{":00000001FF\r\n", 1},
                                                 {"S9030000FC\r\n", 2},
                                                 {"/00000000\r\n", 3},
                                                 {"s9030000FC\r\n", 4},
                                                 {std::string("\x00\x01\x02", 3), 4}};
    Start();
    int n = 0;
    for (const auto &[content, format] : files) {
        SCOPED_TRACE(format);
        std::string path = dir + "/f" + std::to_string(n++) + ".dat";
        WriteWholeFile(path, content);
        ChooseInDialog(IDM_OPEN, "Open", path);
        Window load = WaitForDialogWith(6100);
        EXPECT_EQ(load.title, "Quorvel for Win32");
        EXPECT_EQ(CheckedFormat(load), format);
        EXPECT_EQ(Text(Child(load, "Static", 1104)), WindowsPath(path));
        // The size counts the line end too: the first file is 11 characters plus CR and LF, so 13
        // Bytes.
        EXPECT_EQ(Text(Child(load, "Static", 1103)), std::to_string(content.size()) + " Bytes");
        EXPECT_EQ(FieldText(load, 801), "00000");
        EXPECT_EQ(FieldText(load, 802), "00000");
        // The close box and Escape do not end it; Cancel does, silently.
        PostMessageTo(load, WM_CLOSE, 0, 0);
        // The button is looked up in the same dialog, so this also fails if WM_CLOSE had ended it.
        PressButton(load, "Cancel");
        WaitForWindowGone(load);
        main = WaitForMainWindow();
        // Any dialog still visible here would be a message box or a second dialog brought up by
        // Cancel.
        for (const Window &w : TopLevelWindows())
            EXPECT_FALSE(w.visible && w.className == "#32770") << "unexpected " << w.title;
        EXPECT_EQ(main.title, "Quorvel for Win32 - Nothing");
    }
    Exit();
}

// A file whose name says a text format it does not start as: a warning says so, and LOADFILE
// still proposes what the file starts with.
TEST_F(FilesGui, NameThatDisagreesWithTheStartIsPointedOut) {
    const struct {
        const char *name;
        std::string content;
        int format;
        const char *warning;
    } cases[] = {
        {"notes.hex", "hello", 4,
         "The file's name says Intel HEX (.hex), but it starts with \"hello\".\n"
         "The format proposed is what it starts with: Binary."},
        {"fw.s19", ":00000001FF\r\n", 1,
         "The file's name says Motorola S (.s19), but it starts with \":00000001FF\".\n"
         "The format proposed is what it starts with: Intel HEX."},
        {"bom.hex", "\xEF\xBB\xBF\r\n:00000001FF\r\n", 1, nullptr},
    };
    Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        WriteWholeFile(path, c.content);
        ChooseInDialog(IDM_OPEN, "Open", path);
        if (c.warning != nullptr) {
            Window box = WaitForMessageBox();
            MessageBoxContent content = ReadMessageBox(box);
            EXPECT_EQ(content.icon, "warning");
            EXPECT_EQ(content.text, c.warning);
            PressButton(box, "OK");
            WaitForWindowGone(box);
        }
        Window load = WaitForDialogWith(6100);
        EXPECT_EQ(CheckedFormat(load), c.format);
        PressButton(load, "Cancel");
        WaitForWindowGone(load);
        main = WaitForMainWindow();
    }
    Exit();
}

// Bytes below the OffSet Address are what the offset skips: with offset 8000 and buffer start
// 100, a 16-byte record at 7FF8 stores its last 8 bytes from 100, and no box says a word.
TEST_F(FilesGui, BytesBelowTheOffsetAreIgnoredWithoutAWord) {
    std::string in = dir + "/below.hex";
    WriteWholeFile(in, ":107FF800404142434445464748494A4B4C4D4E4F01\r\n:00000001FF\r\n");
    Start();
    OpenWithOffset(in, "8000", "100");
    for (const Window &w : TopLevelWindows())
        EXPECT_FALSE(w.visible && w.className == "#32770") << "unexpected " << w.title;
    std::string out = dir + "/below.bin";
    ChooseInDialog(IDM_SAVE_AS, "Save As", out);
    Window save = WaitForDialogWith(803);
    Click(Child(save, "Button", 6103));
    SetText(Child(save, "Edit", 801), "0");
    SetText(Child(save, "Edit", 802), "FF");
    SetText(Child(save, "Edit", 803), "108");
    PressButton(save, "OK");
    main = WaitForMainWindow();
    WaitUntil([&] { return ReadWholeFile(out) == "\xFFHIJKLMNO\xFF"; }, "the last 8 bytes at 100");
    Exit();
}

TEST_F(FilesGui, OpenWithMappingThenSaveAsMotorola) {
    std::string in = dir + "/in.hex";
    // One data byte, AB, at file address 8010. The checksum C4 brings 01 + 80 + 10 + 00 + AB to
    // zero in the low byte.
    WriteWholeFile(in, ":01801000ABC4\r\n:00000001FF\r\n");
    Start();
    ChooseInDialog(IDM_OPEN, "Open", in);
    Window load = WaitForDialogWith(6100);
    EXPECT_EQ(CheckedFormat(load), 1);
    // Field 801 is taken off the file address and field 802 is added, so the byte lands at 8010 -
    // 8000 + 100 = 110 in the image.
    SetText(Child(load, "Edit", 801), "8000");
    SetText(Child(load, "Edit", 802), "100");
    PressButton(load, "OK");
    WaitForWindowGone(load);
    main = WaitForMainWindow();
    WaitForTitle("Quorvel for Win32 - in.hex");
    // The load moved the file's bytes, so the image is no copy of the file: Open offers saving.
    Command(main, IDM_OPEN);
    Window prompt = WaitForMessageBox();
    MessageBoxContent asked = ReadMessageBox(prompt);
    EXPECT_EQ(asked.text, "Save current changes in in.hex?");
    EXPECT_EQ(asked.icon, "question");
    // Cancel keeps the image and opens no file dialog, so the save below still works on the loaded
    // byte.
    PressButton(prompt, "Cancel");
    WaitForWindowGone(prompt);
    main = WaitForMainWindow();

    std::string out = dir + "/out.s";
    ChooseInDialog(IDM_SAVE_AS, "Save As", out);
    Window save = WaitForDialogWith(803);
    EXPECT_EQ(CheckedFormat(save), 1) << "Intel HEX is preselected every time";
    EXPECT_EQ(FieldText(save, 801), "00008000") << "the offset of the load before";
    EXPECT_EQ(FieldText(save, 802), "00000000");
    EXPECT_EQ(FieldText(save, 803), "00000000");
    Click(Child(save, "Button", 6101));
    // With offset 0 the file address equals the image address. Start and end are both 110 and the
    // end is inclusive, so exactly the one loaded byte is saved.
    SetText(Child(save, "Edit", 801), "0");
    SetText(Child(save, "Edit", 802), "110");
    SetText(Child(save, "Edit", 803), "110");
    PressButton(save, "OK");
    WaitForWindowGone(save);
    main = WaitForMainWindow();
    EXPECT_EQ(main.title, "Quorvel for Win32 - out.s");
    // The S2 record holds count 05, address 000110 and the byte AB; 05 + 01 + 10 + AB is C1, whose
    // complement is the checksum 3E. The closing S8 record is followed by the byte 1A. The file is
    // polled because it may still be in the course of being written.
    WaitUntil([&] { return ReadWholeFile(out) == "S205000110AB3E\r\nS804000000FB\r\n\x1A"; },
              "the saved Motorola S file");
    Exit();
}

// Yes at New's save prompt runs Save first: a Save cancelled in its SAVEFILE dialog stops New
// with the file and the changes kept; one that goes through lets New go on.
TEST_F(FilesGui, SavePromptYesSavesFirstAndACancelledSaveStopsNew) {
    std::string in = dir + "/in.hex";
    const std::string original = ":01801000ABC4\r\n:00000001FF\r\n";
    WriteWholeFile(in, original);
    Start();
    // Moved by the load, the image is no copy of the file: New asks first.
    OpenWithOffset(in, "8000", "100");

    Command(main, IDM_NEW);
    EXPECT_EQ(Answer("Yes").text, "Save current changes in in.hex?");
    Window save = WaitForDialogWith(803);
    PressButton(save, "Cancel");
    WaitForWindowGone(save);
    main = WaitForMainWindow();
    EXPECT_EQ(main.title, "Quorvel for Win32 - in.hex") << "New stopped";
    EXPECT_EQ(ReadWholeFile(in), original);

    Command(main, IDM_NEW);
    EXPECT_EQ(Answer("Yes").text, "Save current changes in in.hex?") << "the changes are kept";
    save = WaitForDialogWith(803);
    TypeSaveRange(save, "0", "110", "110");
    PressButton(save, "OK");
    WaitForWindowGone(save);
    main = WaitForMainWindow();
    WaitForTitle("Quorvel for Win32 - Nothing");
    WaitUntil([&] { return ReadWholeFile(in).rfind(":01011000AB43\r\n:00000001FF\r\n", 0) == 0; },
              "in.hex saved before New");
    Exit();
}

TEST_F(FilesGui, SavefileRefusesABadRangeAndCancelWritesNothing) {
    std::string out = dir + "/never.hex";
    Start();
    ChooseInDialog(IDM_SAVE_AS, "Save As", out);
    Window save = WaitForDialogWith(803);
    // A reversed range, then one whose file addresses Intel HEX (preselected) cannot hold even
    // with linear address records: the offset takes it past 32 bits.
    struct Case {
        const char *offset, *start, *end;
        std::string message;
    } cases[] = {
        {"0", "200", "100", "You Mistake Your Selected Adrress.\n"},
        {"FFFFFFFF", "0", "FF",
         "Intel HEX files of this program reach file address 0xFFFFFFFF; the range ends at "
         "0x1000000FE.\nNothing is saved: choose a smaller range or offset."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        SetText(Child(save, "Edit", 801), c.offset);
        SetText(Child(save, "Edit", 802), c.start);
        SetText(Child(save, "Edit", 803), c.end);
        PressButton(save, "OK");
        Window box = WaitForMessageBox();
        MessageBoxContent content = ReadMessageBox(box);
        EXPECT_EQ(content.text, c.message);
        EXPECT_EQ(content.icon, "warning");
        EXPECT_EQ(box.owner, save.handle);
        PressButton(box, "OK");
        WaitForWindowGone(box);
        EXPECT_TRUE(Refresh(save).visible) << "the dialog stays open";
        EXPECT_EQ(FieldText(save, 802), c.start);
    }
    PressButton(save, "Cancel");
    WaitForWindowGone(save);
    main = WaitForMainWindow();
    for (const Window &w : TopLevelWindows())
        EXPECT_FALSE(w.visible && w.className == "#32770") << "unexpected " << w.title;
    struct stat info {};
    EXPECT_NE(stat(out.c_str(), &info), 0) << "nothing written";
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(
                      std::filesystem::path(out).filename().string() + ".", 0),
                  0u)
            << "nothing begun: " << entry.path();
    Exit();
}

// Firmware whose linear address records put part of it above 1 MiB and part beyond the 8 MiB
// image: what fits is loaded, and one box says how much was left out, from where, and which offset
// would fit it all.
TEST_F(FilesGui, LoadLeavingBytesOutSaysHowManyAndWhere) {
    std::string in = dir + "/beyond.hex";
    // The first address record sets the base to 100000, where four bytes go. The second sets it to
    // 880000, so its 16 bytes start at 880010, past the last image address 7FFFFF.
    WriteWholeFile(in, ":020000040010EA\r\n"
                       ":0400000012345678E8\r\n"
                       ":02000004008872\r\n"
                       ":1000100000112233445566778899AABBCCDDEEFFE8\r\n"
                       ":00000001FF\r\n");
    Start();
    ChooseInDialog(IDM_OPEN, "Open", in);
    Window load = WaitForDialogWith(6100);
    PressButton(load, "OK");
    Window box = WaitForMessageBox();
    MessageBoxContent content = ReadMessageBox(box);
    EXPECT_EQ(content.caption, "Quorvel for Win32");
    EXPECT_EQ(content.icon, "warning");
    // An offset of 100000 moves the lowest byte to 0 and the block at 880010 to 780010, so both
    // fit.
    EXPECT_EQ(content.text, "16 bytes of the file lie outside the buffer and were left out.\n"
                            "The lowest of them is at file address 880010.\n"
                            "OffSet Address 100000 would bring the whole file in.");
    PressButton(box, "OK");
    WaitForWindowGone(box);
    main = WaitForMainWindow();
    WaitForTitle("Quorvel for Win32 - beyond.hex");
    // What fits is in the image.
    std::string out = dir + "/start.bin";
    ChooseInDialog(IDM_SAVE_AS, "Save As", out);
    Window save = WaitForDialogWith(803);
    Click(Child(save, "Button", 6103));
    SetText(Child(save, "Edit", 801), "0");
    // The range takes in one byte more than the record loaded. That fifth byte must still be FF,
    // the erased value.
    SetText(Child(save, "Edit", 802), "100000");
    SetText(Child(save, "Edit", 803), "100004");
    PressButton(save, "OK");
    main = WaitForMainWindow();
    WaitUntil([&] { return ReadWholeFile(out) == "\x12\x34\x56\x78\xFF"; },
              "the bytes that fitted");
    Exit();
}

TEST_F(FilesGui, FailedLoadShowsItsMessagesAndRestoresTheTitle) {
    // The good file is loaded first so that there is a title to return to; the failed load must
    // bring back its name, not "Nothing".
    std::string good = dir + "/good.hex";
    std::string empty = dir + "/empty.bin";
    WriteWholeFile(good, ":0101000012EC\r\n:00000001FF\r\n");
    WriteWholeFile(empty, "");
    Start();
    ChooseInDialog(IDM_OPEN, "Open", good);
    Window load = WaitForDialogWith(6100);
    PressButton(load, "OK");
    main = WaitForMainWindow();
    WaitForTitle("Quorvel for Win32 - good.hex");

    ChooseInDialog(IDM_OPEN, "Open", empty);
    // The empty file is refused before the format dialog: a box follows the file dialog directly.
    // The texts are compared letter for letter as the program writes them.
    Window box = WaitForMessageBox();
    EXPECT_EQ(ReadMessageBox(box).text, "Fill" + WindowsPath(empty) + "Is 0Byte.");
    PressButton(box, "OK");
    // The first box has to be gone before the next wait, which would otherwise find the same box
    // again.
    WaitForWindowGone(box);
    box = WaitForMessageBox();
    EXPECT_EQ(ReadMessageBox(box).text, "Not Open empty.bin.\n");
    PressButton(box, "OK");
    WaitForWindowGone(box);
    main = WaitForMainWindow();
    WaitForTitle("Quorvel for Win32 - good.hex");
    Exit();
}

TEST_F(FilesGui, WorkFolderStartsTheFirstDialogAndIsStoredAtExit) {
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/start' '" + dir + "/later'").c_str()), 0);
    std::string file = dir + "/later/data.hex";
    WriteWholeFile(file, ":0101000012EC\r\n:00000001FF\r\n");
    // Written before Start, since the first dialog must already open in this folder. The folder
    // name ends in a backslash, as in the entry checked after the exit.
    WriteSettingsFile("[UserWorkFolder]\r\nfolder_name=" + WindowsPath(dir + "/start") + "\\\r\n");
    Start();
    Command(main, IDM_OPEN);
    Window open = WaitForWindow("#32770", "Open");
    EXPECT_EQ(Text(Child(open, "ComboBox", 1137)), "start");
    PressButton(open, "Cancel");
    WaitForWindowGone(open);
    ChooseInDialog(IDM_OPEN, "Open", file);
    Window load = WaitForDialogWith(6100);
    // Cancelling the load is enough for this test: the folder follows the file picked in the Open
    // dialog, not a finished load.
    PressButton(load, "Cancel");
    WaitForWindowGone(load);
    // Afterwards the dialogs start where the file chosen last lies.
    main = WaitForMainWindow();
    Command(main, IDM_OPEN);
    open = WaitForWindow("#32770", "Open");
    EXPECT_EQ(Text(Child(open, "ComboBox", 1137)), "later");
    PressButton(open, "Cancel");
    WaitForWindowGone(open);
    Exit();
    // Read only after Exit has seen the program end, because the folder is stored on the way out.
    std::optional<std::string> ini = ReadSettingsFile();
    ASSERT_TRUE(ini.has_value());
    EXPECT_NE(ini->find("folder_name=" + WindowsPath(dir + "/later") + "\\"), std::string::npos)
        << *ini;
}

// A work folder with Japanese characters is stored as its code-page-932 bytes under Wine's code
// page 1252, and the next run's first dialog starts in it.
TEST_F(FilesGui, JapaneseWorkFolderSurvivesTheSettingsFile) {
    const std::string onDisk = "\xE6\x97\xA5\xE6\x9C\xAC"; // "日本" as the Unix name
    const std::string cp932 = "\x93\xFA\x96\x7B";          // "日本" as the program holds it
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/" + onDisk + "'").c_str()), 0);
    WriteWholeFile(dir + "/" + onDisk + "/data.hex", ":0101000012EC\r\n:00000001FF\r\n");
    // The scratch folder's part comes from WindowsPath and the Japanese part is in the program's
    // bytes. The folder on disk was made under its UTF-8 name.
    const std::string folder = WindowsPath(dir) + "\\" + cp932 + "\\";
    Start();
    Command(main, IDM_OPEN);
    Window open = WaitForWindow("#32770", "Open");
    SetText(Child(open, "Edit", 1148), folder + "data.hex");
    Click(Child(open, "Button", 1));
    WaitForWindowGone(open);
    Window load = WaitForDialogWith(6100);
    EXPECT_EQ(Text(Child(load, "Static", 1104)), folder + "data.hex");
    PressButton(load, "Cancel");
    WaitForWindowGone(load);
    Exit();
    std::optional<std::string> ini = ReadSettingsFile();
    ASSERT_TRUE(ini.has_value());
    // The line ends on both sides make the whole line match, so neither extra characters nor a
    // differently coded name would pass.
    EXPECT_NE(ini->find("\r\nfolder_name=" + folder + "\r\n"), std::string::npos) << *ini;

    // The second start is within the same test, so GuiTest::SetUp, which removes the settings
    // file, does not run in between.
    Start();
    Command(main, IDM_OPEN);
    open = WaitForWindow("#32770", "Open");
    EXPECT_EQ(Text(Child(open, "ComboBox", 1137)), cp932);
    PressButton(open, "Cancel");
    WaitForWindowGone(open);
    Exit();
}

TEST_F(FilesGui, EightMiBMotorolaLoadAndBinarySave) {
    // The file is made with the program's own writer from a known image.
    std::vector<uint8_t> image(ImageSize);
    uint32_t seed = 3;
    // A fixed seed gives the same image on every run. The top byte is used because the low bits of
    // such a generator repeat after short periods.
    for (uint8_t &b : image) {
        seed = seed * 1664525 + 1013904223;
        b = static_cast<uint8_t>(seed >> 24);
    }
    // These globals belong to the test program's own copy of the file code, so the file is written
    // here without Wine. The end address is inclusive.
    ImageBuffer = image.data();
    FileOffset = 0;
    SaveBufferStart = 0;
    SaveBufferEnd = ImageLastAddress;
    std::string in = dir + "/big.s";
    ASSERT_EQ(SaveDataFile(nullptr, in, FormatMotorolaS), 1);

    Start();
    ChooseInDialog(IDM_OPEN, "Open", in);
    Window load = WaitForDialogWith(6100);
    EXPECT_EQ(CheckedFormat(load), 2);
    // The clock starts before the press, so the time includes the driver's call as well as the
    // load.
    auto started = std::chrono::steady_clock::now();
    PressButton(load, "OK");
    main = WaitForMainWindow(std::chrono::milliseconds(60000));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Reported, not asserted: the main window comes back on the first tick of the 1 s timer
    // after the reader has finished.
    std::printf("8 MiB Motorola S load through the GUI: %.2f s to the main window enabled\n",
                seconds);

    std::string out = dir + "/big.bin";
    std::string saved = SaveWholeImageAsBinary(out);
    // Must stop the test on a mismatch: std::equal below reads as many bytes from `saved` as the
    // image has.
    ASSERT_EQ(saved.size(), ImageSize);
    EXPECT_TRUE(
        std::equal(image.begin(), image.end(), reinterpret_cast<const uint8_t *>(saved.data())));
    Exit();
}

TEST_F(FilesGui, ImageIsErasedAfterStartUp) {
    Start();
    std::string out = dir + "/erased.bin";
    std::string saved = SaveWholeImageAsBinary(out);
    // The size is checked first because an empty file would also hold no byte other than FF.
    ASSERT_EQ(saved.size(), ImageSize);
    EXPECT_EQ(saved.find_first_not_of('\xFF'), std::string::npos);
    Exit();
}
} // namespace
