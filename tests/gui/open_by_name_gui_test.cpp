// Data files opened as Windows users open them, under Wine: named on the command line, dropped on
// the main window, and chosen again from the recent files of the File menu across a restart.
#include "gui_session.h"

#include <cstdio>
#include <cstdlib>

#include "app/recent_files.h"
#include "resources/resource_ids.h"
#include "tests/support/test_files.h"

namespace {

// Four bytes DE AD BE EF at 0x10.
const char DataHex[] = ":04001000DEADBEEFB4\r\n:00000001FF\r\n";
// One byte 5A at 0x20.
const char OtherHex[] = ":010020005A85\r\n:00000001FF\r\n";

// "表 データ" in UTF-8, as the file system names it, and in code page 932, as the program shows
// it; the first character's second byte is a backslash in code page 932.
const char JapaneseUtf8[] = "\xE8\xA1\xA8 \xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";
const char JapaneseCp932[] = "\x95\x5C \x83\x66\x81\x5B\x83\x5E";

// A Windows path in code page 932 for a Unix path whose only non-ASCII part is the Japanese
// name above.
std::string Cp932WindowsPath(const std::string &windowsUtf8) {
    std::string out = windowsUtf8;
    for (size_t at; (at = out.find(JapaneseUtf8)) != std::string::npos;)
        out.replace(at, sizeof JapaneseUtf8 - 1, JapaneseCp932);
    return out;
}

std::string Plain(std::string text) {
    std::erase(text, '&');
    return text;
}

class OpenByName : public GuiSession {
protected:
    std::string dir;

    void SetUp() override {
        // Wine takes command-line arguments in the locale's character set.
        setenv("LC_ALL", "C.UTF-8", 1);
        GuiSession::SetUp();
        dir = ScratchFolder("open");
    }
    // The program without a programmer: start-up's questions answered up to the main window.
    void StartAndDismiss() { Start({.startup = Startup::Dismiss}); }
    // The program with `file` on its command line, start-up left to the test.
    void StartWith(const std::string &file) {
        Start({.arguments = {WindowsPath(file)}, .startup = Startup::None});
    }
    // Answers start-up's boxes and the port dialog (OK, Cancel) until the LOADFILE dialog shows.
    Window LoadDialogAfterStartup() {
        Window load;
        WaitUntil(
            [&] {
                for (const Window &w : TopLevelWindows()) {
                    if (!w.visible || w.className != "#32770")
                        continue;
                    std::vector<Window> children = Children(w);
                    const Window *cancel = nullptr, *ok = nullptr;
                    for (const Window &c : children) {
                        if (c.id == 6100) {
                            load = w;
                            return true;
                        }
                        if (c.className == "Button" && Plain(c.title) == "Cancel")
                            cancel = &c;
                        if (c.className == "Button" && Plain(c.title) == "OK")
                            ok = &c;
                    }
                    if (cancel)
                        Click(*cancel);
                    else if (ok)
                        Click(*ok);
                }
                return false;
            },
            "the LOADFILE dialog after start-up", std::chrono::milliseconds(60000));
        return load;
    }
    // Presses OK in LOADFILE and waits for the load to end.
    void AcceptLoad(const Window &load) {
        PressButton(load, "OK");
        WaitForWindowGone(load);
        main = WaitForMainWindow();
    }
    // Saves image bytes 0 to 0x2F as a binary file and returns them.
    std::string SaveStart(const std::string &unixPath) {
        Command(main, IDM_SAVE_AS);
        Window dialog = WaitForWindow("#32770", "Save As");
        SetText(Child(dialog, "Edit", 1148), WindowsPath(unixPath));
        Click(Child(dialog, "Button", 1));
        WaitForWindowGone(dialog);
        Window save = WaitForDialogWith(803);
        Click(Child(save, "Button", 6103));
        SetText(Child(save, "Edit", 802), "0");
        SetText(Child(save, "Edit", 803), "2F");
        PressButton(save, "OK");
        WaitForWindowGone(save);
        main = WaitForMainWindow();
        std::string bytes;
        WaitUntil([&] { return (bytes = ReadWholeFile(unixPath)).size() == 0x30; },
                  "the saved bytes");
        return bytes;
    }
    void Exit() {
        Command(WaitForMainWindow(), IDM_EXIT);
        EXPECT_EQ(WaitForExit(), 0);
    }
    // The File menu's items after Exit: the recent files' texts, the separator first.
    std::vector<MenuItem> RecentItems() {
        std::vector<MenuItem> items;
        bool inFile = false, afterExit = false;
        for (const MenuItem &item : Menu(main)) {
            if (item.depth == 0) {
                inFile = item.text == "File(&F)";
                continue;
            }
            if (!inFile)
                continue;
            if (afterExit)
                items.push_back(item);
            afterExit = afterExit || item.id == IDM_EXIT;
        }
        return items;
    }
    std::string ImageBytes(const std::string &name) { return SaveStart(dir + "/" + name); }
};

std::string Expected(std::initializer_list<std::pair<int, unsigned char>> bytes) {
    std::string image(0x30, '\xFF');
    for (auto [at, value] : bytes)
        image[at] = static_cast<char>(value);
    return image;
}
} // namespace

// "Open with" runs the program with the file as one quoted argument: blanks and Japanese in the
// folder and the name, opened by its wide name after start-up, through LOADFILE.
TEST_F(OpenByName, CommandLineFileOpensAfterStartup) {
    std::string folder = dir + "/with blank " + JapaneseUtf8;
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::string file = folder + "/" + JapaneseUtf8 + ".hex";
    WriteWholeFile(file, DataHex);
    StartWith(file);
    Window load = LoadDialogAfterStartup();
    EXPECT_EQ(Text(Child(load, "Static", 1104)), Cp932WindowsPath(WindowsPath(file)));
    EXPECT_EQ(Text(Child(load, "Static", 1103)), std::to_string(sizeof DataHex - 1) + " Bytes");
    AcceptLoad(load);
    EXPECT_EQ(main.title, std::string("Quorvel for Win32 - ") + JapaneseCp932 + ".hex");
    EXPECT_EQ(ImageBytes("out.bin"),
              Expected({{0x10, 0xDE}, {0x11, 0xAD}, {0x12, 0xBE}, {0x13, 0xEF}}));
    Exit();
}

// A drop opens the first file dropped through LOADFILE; a drop while the main window is
// disabled (here by that dialog) is refused as a menu command would be.
TEST_F(OpenByName, DroppedFileOpensAndADropWhileBusyIsRefused) {
    std::string first = dir + "/first.hex", second = dir + "/second.hex";
    WriteWholeFile(first, DataHex);
    WriteWholeFile(second, OtherHex);
    StartAndDismiss();
    DropFiles(main, {WindowsPath(first), WindowsPath(second)});
    Window load = WaitForDialogWith(6100);
    EXPECT_EQ(Text(Child(load, "Static", 1104)), WindowsPath(first));
    DropFiles(main, {WindowsPath(second)});
    AcceptLoad(load);
    EXPECT_EQ(main.title, "Quorvel for Win32 - first.hex");
    // The refused drop left nothing behind: the save's own dialogs are the next to show.
    EXPECT_EQ(ImageBytes("out.bin"),
              Expected({{0x10, 0xDE}, {0x11, 0xAD}, {0x12, 0xBE}, {0x13, 0xEF}}));
    for (const Window &w : TopLevelWindows())
        EXPECT_FALSE(w.visible && w.className == "#32770") << "unexpected " << w.title;
    Exit();
}

// Loaded and saved files are listed newest first after Exit, kept in the settings file, offered
// again after a restart; one that has gone is said so and leaves the list.
TEST_F(OpenByName, RecentFilesKeptAcrossARestart) {
    std::string loaded = dir + "/loaded.hex", saved = dir + "/saved.bin";
    WriteWholeFile(loaded, DataHex);
    StartAndDismiss();
    EXPECT_TRUE(RecentItems().empty()) << "no list before a file was used";
    DropFiles(main, {WindowsPath(loaded)});
    AcceptLoad(WaitForDialogWith(6100));
    SaveStart(saved);
    std::vector<MenuItem> items = RecentItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].separator);
    EXPECT_EQ(items[1].id, IDM_RECENT_FILE_1);
    EXPECT_EQ(items[1].text, RecentMenuText(0, WindowsPath(saved)));
    EXPECT_EQ(items[2].text, RecentMenuText(1, WindowsPath(loaded)));
    Exit();
    std::string settings = ReadSettingsFile().value_or("");
    EXPECT_NE(settings.find("[RecentFiles]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("File1=" + WindowsPath(saved) + "\r\n"), std::string::npos);
    EXPECT_NE(settings.find("File2=" + WindowsPath(loaded) + "\r\n"), std::string::npos);

    StartAndDismiss();
    items = RecentItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, IDM_RECENT_SEPARATOR);
    EXPECT_EQ(items[2].text, RecentMenuText(1, WindowsPath(loaded)));
    // Chosen again: the same load dialog as Open.
    Command(main, IDM_RECENT_FILE_1 + 1);
    Window load = WaitForDialogWith(6100);
    EXPECT_EQ(Text(Child(load, "Static", 1104)), WindowsPath(loaded));
    AcceptLoad(load);
    EXPECT_EQ(RecentItems()[1].text, RecentMenuText(0, WindowsPath(loaded)));

    // The other one has gone meanwhile.
    std::remove(saved.c_str());
    Command(main, IDM_RECENT_FILE_1 + 1);
    Window box = WaitForMessageBox();
    MessageBoxContent content = ReadMessageBox(box);
    EXPECT_EQ(content.text, "The file " + WindowsPath(saved) +
                                "\ncannot be found. It is taken off the list of recent files.");
    EXPECT_EQ(content.icon, "warning");
    PressButton(box, "OK");
    WaitForWindowGone(box);
    main = WaitForMainWindow();
    items = RecentItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text, RecentMenuText(0, WindowsPath(loaded)));
    Exit();
    settings = ReadSettingsFile().value_or("");
    EXPECT_NE(settings.find("File1=" + WindowsPath(loaded) + "\r\n"), std::string::npos);
    EXPECT_EQ(settings.find("saved.bin"), std::string::npos) << settings;
}

// A name code page 932 cannot hold ("café", its é missing there) is kept in the settings file in
// UTF-8, marked so, and opens again by its own name after a restart; one it can hold, Japanese
// included, is kept in code page 932 as the rest of the file is.
TEST_F(OpenByName, RecentNamesKeptWhateverTheirCharacters) {
    std::string cafe = dir + "/caf\xC3\xA9.hex";
    std::string japanese = dir + "/" + JapaneseUtf8 + ".hex";
    WriteWholeFile(cafe, OtherHex);
    WriteWholeFile(japanese, DataHex);
    for (const std::string &file : {japanese, cafe}) {
        StartWith(file);
        AcceptLoad(LoadDialogAfterStartup());
        Exit();
    }
    std::string settings = ReadSettingsFile().value_or("");
    EXPECT_NE(settings.find("File1=utf-8:" + WindowsPath(cafe) + "\r\n"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("File2=" + Cp932WindowsPath(WindowsPath(japanese)) + "\r\n"),
              std::string::npos)
        << settings;

    StartAndDismiss();
    for (int n : {0, 1}) {
        // The newest first: café, then the Japanese one; each the file's own length.
        const std::string &content = n == 0 ? std::string(OtherHex) : std::string(DataHex);
        Command(main, IDM_RECENT_FILE_1 + n);
        Window load = WaitForDialogWith(6100);
        EXPECT_EQ(Text(Child(load, "Static", 1103)), std::to_string(content.size()) + " Bytes");
        PressButton(load, "Cancel");
        WaitForWindowGone(load);
        main = WaitForMainWindow();
    }
    Exit();
}
