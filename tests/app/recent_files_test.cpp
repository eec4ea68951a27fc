// The recent data files: the list's order and duplicates, the menu texts, and the settings section.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/recent_files.h"
#include "app/settings_file.h"
#include "platform/ini_file_store.h"

namespace {
using List = std::vector<std::string>;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecentSettings : public ::testing::Test {
protected:
    std::string path = std::string(QV_BINARY_DIR) + "/recent." + std::to_string(getpid()) + ".ini";
    void SetUp() override {
        std::remove(path.c_str());
        SetRecentPathCodec(
            {[](const std::string &p) { return p; }, [](const std::string &p) { return p; }});
        RecentFiles.clear();
    }
    void TearDown() override {
        std::remove(path.c_str());
        RecentFiles.clear();
    }
};
} // namespace

TEST(RecentFiles, NewestFirstWithoutDuplicatesAndAtMostTheLimit) {
    List list;
    for (int i = 0; i < RecentFilesLimit + 2; ++i)
        RememberRecentFile(list, "C:\\data\\f" + std::to_string(i) + ".hex");
    ASSERT_EQ(list.size(), static_cast<size_t>(RecentFilesLimit));
    EXPECT_EQ(list.front(), "C:\\data\\f7.hex");
    EXPECT_EQ(list.back(), "C:\\data\\f2.hex");

    // The same file in another case or with the other slash moves up instead of repeating.
    RememberRecentFile(list, "c:/DATA/F4.HEX");
    EXPECT_EQ(list.size(), static_cast<size_t>(RecentFilesLimit));
    EXPECT_EQ(list.front(), "c:/DATA/F4.HEX");
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(),
                      [](const std::string &p) { return SameFilePath(p, "C:\\data\\f4.hex"); }),
        1);

    ForgetRecentFile(list, "C:\\DATA\\f4.hex");
    EXPECT_EQ(list.front(), "C:\\data\\f7.hex");
    EXPECT_EQ(list.size(), static_cast<size_t>(RecentFilesLimit - 1));
    RememberRecentFile(list, "");
    EXPECT_EQ(list.front(), "C:\\data\\f7.hex");
}

TEST(RecentFiles, OnlyAsciiLettersCompareWithoutCase) {
    // "\xC3\xA9" (é) and "\xC3\x89" (É) are different names to this list, as are different
    // lengths.
    EXPECT_FALSE(SameFilePath("C:\\\xC3\xA9.hex", "C:\\\xC3\x89.hex"));
    EXPECT_FALSE(SameFilePath("C:\\a.hex", "C:\\a.hex2"));
    EXPECT_TRUE(SameFilePath("C:\\A\\B.HEX", "c:/a/b.hex"));
}

TEST(RecentFiles, MenuTextsNumberAndShortenPaths) {
    const struct {
        int index;
        std::string path;
        std::string text;
    } cases[] = {
        {0, "C:\\rom.hex", "&1 C:\\rom.hex"},
        {5, "D:\\R&D\\a.hex", "&6 D:\\R&&D\\a.hex"},
        // Long: the drive and the file stay, with the folders nearest the file that fit.
        {1, "C:\\Users\\someone\\Documents\\Projects\\Board-7\\firmware\\release\\rom.hex",
         "&2 C:\\...\\Projects\\Board-7\\firmware\\release\\rom.hex"},
        // A share keeps its server and share name.
        {2, "\\\\server\\share\\very long folder name one\\and another long one\\rom.hex",
         "&3 \\\\server\\share\\...\\and another long one\\rom.hex"},
        // A name too long for any folder keeps only the root, the mark and the name.
        {3, "C:\\folder\\" + std::string(60, 'n') + ".hex",
         "&4 C:\\...\\" + std::string(60, 'n') + ".hex"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecentMenuText(c.index, c.path), c.text) << c.path;
}

TEST(RecentFiles, ShorteningCountsCharactersNotBytes) {
    // Two names of twelve Japanese characters, three bytes each: 42 characters, 90 bytes.
    std::string name;
    for (int i = 0; i < 12; ++i)
        name += "\xE3\x83\x87"; // デ
    std::string path = "C:\\data\\more\\" + name + "\\" + name + ".hex";
    EXPECT_EQ(ShortenedPath(path, 48), path);
    EXPECT_EQ(ShortenedPath(path, 40), "C:\\...\\" + name + "\\" + name + ".hex");
}

TEST_F(RecentSettings, NotWrittenUntilUsedThenKeptAcrossARun) {
    IniFileStore store(path);
    WriteRecentFileSettings(store);
    EXPECT_EQ(ReadAll(path).find("RecentFiles"), std::string::npos);

    RecentFiles = {"C:\\b.hex", "C:\\a.hex"};
    WriteRecentFileSettings(store);
    RecentFiles.clear();
    ReadRecentFileSettings(store);
    EXPECT_EQ(RecentFiles, (List{"C:\\b.hex", "C:\\a.hex"}));

    // A list that has shrunk leaves no old entry behind, and once in the file the section stays.
    RecentFiles = {"C:\\a.hex"};
    WriteRecentFileSettings(store);
    ReadRecentFileSettings(store);
    EXPECT_EQ(RecentFiles, (List{"C:\\a.hex"}));
    RecentFiles.clear();
    WriteRecentFileSettings(store);
    ReadRecentFileSettings(store);
    EXPECT_TRUE(RecentFiles.empty());
    EXPECT_NE(ReadAll(path).find("[RecentFiles]"), std::string::npos);
}

TEST_F(RecentSettings, ReadingSkipsGapsAndRepeatsAndGoesThroughTheCodec) {
    std::ofstream(path, std::ios::binary) << "[RecentFiles]\r\nFile1=C:\\x.hex\r\nFile2=\r\n"
                                             "File3=c:\\X.HEX\r\nFile4=C:\\y.s\r\n";
    SetRecentPathCodec({[](const std::string &p) { return "<" + p + ">"; },
                        [](const std::string &p) { return p + "!"; }});
    IniFileStore store(path);
    ReadRecentFileSettings(store);
    EXPECT_EQ(RecentFiles, (List{"C:\\x.hex!", "C:\\y.s!"}));
    WriteRecentFileSettings(store);
    std::string text = ReadAll(path);
    EXPECT_NE(text.find("File1=<C:\\x.hex!>"), std::string::npos) << text;
    EXPECT_NE(text.find("File2=<C:\\y.s!>"), std::string::npos) << text;
}

TEST_F(RecentSettings, WrittenWithEverySettingAtExit) {
    IniFileStore store(path);
    RecentFiles = {"C:\\rom.hex"};
    WriteAllSettings(store);
    std::string text = ReadAll(path);
    EXPECT_NE(text.find("[RecentFiles]"), std::string::npos);
    EXPECT_NE(text.find("File1=C:\\rom.hex"), std::string::npos);
}
