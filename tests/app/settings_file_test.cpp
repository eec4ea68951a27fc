// The settings file: where it lives, how its numbers read, and the full write at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/settings_file.h"
#include "app/window_settings.h"
#include "devices/device_selection.h"
#include "devices/device_settings.h"
#include "files/file_settings.h"
#include "files/file_state.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "operations/checks/safer_write.h"
#include "platform/ini_file_store.h"
#include "tests/support/test_files.h"

namespace {
std::string TempPath(const char *name) {
    return std::string(QV_BINARY_DIR) + "/" + name + "." + std::to_string(getpid()) + ".ini";
}

} // namespace

TEST(SettingsLocation, WindowsVersionCodes) {
    const struct {
        bool known;
        int major, minor, code;
    } cases[] = {{true, 4, 10, 0}, {true, 5, 0, 1},  {true, 5, 1, 2}, {true, 5, 2, 3},
                 {true, 6, 0, 4},  {true, 6, 1, 5},  {true, 6, 2, 6}, {true, 6, 3, 7},
                 {true, 10, 0, 7}, {false, 0, 0, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(WindowsVersionCode(c.known, c.major, c.minor), c.code)
            << c.major << "." << c.minor;
}

TEST(SettingsLocation, LegacyFileOnlyBeforeWindows6AndAppDataOtherwise) {
    const std::string appData = "C:\\users\\me\\AppData\\Roaming";
    const std::string modern = appData + "\\Brightfen\\QVFORWIN\\QVFORWIN.INI";
    const std::string legacy = "C:\\windows\\QVFORWIN.INI";
    const struct {
        int code;
        bool legacyExists;
        const char *appData;
        std::string path;
    } cases[] = {
        {2, true, appData.c_str(), legacy},
        {3, true, appData.c_str(), legacy},
        {-1, true, appData.c_str(), legacy},
        {2, false, appData.c_str(), modern},
        {4, true, appData.c_str(), modern},
        {7, true, appData.c_str(), modern},
        {7, false, "", legacy},
    };
    for (const auto &c : cases) {
        SettingsPathFacts facts{c.code, "C:\\windows", c.legacyExists, c.appData};
        std::vector<std::string> folders;
        EXPECT_EQ(ChooseSettingsPath(facts, folders), c.path) << c.code << " " << c.legacyExists;
        if (c.path == modern) {
            EXPECT_EQ(folders, (std::vector<std::string>{appData + "\\Brightfen",
                                                         appData + "\\Brightfen\\QVFORWIN"}));
        } else {
            EXPECT_TRUE(folders.empty());
        }
    }
}

TEST(SettingsNumbers, SignedDecimalsReadAsTheCLibraryDoes) {
    const struct {
        const char *text;
        int value;
    } cases[] = {{"120", 120}, {"  -45", -45}, {"+7", 7},    {"300px", 300}, {"abc", 0},
                 {"", 0},      {"-", 0},       {"12 3", 12}, {"0x10", 0},    {"-0", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseSignedDecimal(c.text), c.value) << c.text;
}

TEST(SettingsFile, WindowDataReadsSignedNumbersAndDefaultsToZero) {
    std::string path = TempPath("window");
    std::ofstream(path) << "[WindowData]\nbottom=  300px\nleft=-8\ntop=abc\n";
    IniFileStore store(path);
    SavedWindowRect = {1, 1, 1, 1};
    ReadSettingsKeys(store, WindowSettingsKeys());
    const WindowRectangle &r = SavedWindowRect;
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.left, -8);
    EXPECT_EQ(r.right, 0) << "missing key";
    EXPECT_EQ(r.top, 0) << "no digits";
    std::remove(path.c_str());
}

TEST(SettingsFile, FullWriteHasEverySectionAndKeyInOrderAndFormat) {
    std::string path = TempPath("full");
    std::remove(path.c_str());
    ProgrammerModel = 33;
    RomVersion = "1.58";
    CommName = "\\\\.\\COM36";
    CommSpeed = 38400;
    DeviceSelection.MakerName = " AMD";
    DeviceSelection.DeviceName = "Am27C256";
    DeviceSelection.DeviceType = "EP";
    DeviceSelection.DeviceCode = 0xA3;
    DeviceSelection.DeviceLastAddress = 0x7FFF;
    DeviceSelection.WordByteOrder = 1;
    OperationRange.DeviceEnd = 0x7FFFF;
    OperationRange.BufferStart = 0;
    WorkFolder = "C:\\work";
    SavedWindowRect = {-4, 10, 700, 172};
    IniFileStore store(path);
    WriteAllSettings(store);
    EXPECT_EQ(ReadWholeFile(path),
              "[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n"
              "[CommPort]\r\nCommName=\\\\.\\COM36\r\nCommSpeed=38400\r\n"
              "[UserSelectDevice]\r\nMaker_name= AMD\r\nDevice_name=Am27C256\r\n"
              "Device_type=EP\r\nDevice_code=a3\r\nDac_set_eadd=7ffff\r\n"
              "Dac_abs_eadd=7fff\r\nBuf_set_sadd=0\r\nW_type=1\r\n"
              "[UserWorkFolder]\r\nfolder_name=C:\\work\r\n"
              "[WindowData]\r\nbottom=172\r\nleft=-4\r\nright=700\r\ntop=10\r\n");
    // Written a second time over itself, the file keeps its shape.
    std::string before = ReadWholeFile(path);
    WriteAllSettings(store);
    EXPECT_EQ(ReadWholeFile(path), before);
    std::remove(path.c_str());
}

TEST(SettingsFile, TextReadsAreCutToTheirHolder) {
    std::string path = TempPath("cut");
    std::ofstream(path) << "[CommPort]\nCommName=COM1234567890123456789\n";
    IniFileStore store(path);
    EXPECT_EQ(store.ReadText("CommPort", "CommName", "COM1", 20), "COM1234567890123456");
    EXPECT_EQ(store.ReadText("CommPort", "Missing", "COM1", 20), "COM1");
    EXPECT_EQ(store.ReadInt("CommPort", "Missing", 9600), 9600);
    std::remove(path.c_str());
}

// Every key of the file, as its owner's table reads it back from what it wrote: a text stored in
// the file is read into its holder and written out again unchanged.
TEST(SettingsFile, EveryKeyReadsBackWhatWasWritten) {
    const struct {
        const char *section;
        const char *key;
        const char *text;
    } keys[] = {
        {"ConnectQuorvel", "UserQuorvel", "33"},
        {"ConnectQuorvel", "RomVersion", "1.58"},
        {"CommPort", "CommName", "\\\\.\\COM36"},
        {"CommPort", "CommSpeed", "38400"},
        {"UserSelectDevice", "Maker_name", " AMD"},
        {"UserSelectDevice", "Device_name", "Am27C256"},
        {"UserSelectDevice", "Device_type", "EP"},
        {"UserSelectDevice", "Device_code", "a3"},
        {"UserSelectDevice", "Dac_set_eadd", "7ffff"},
        {"UserSelectDevice", "Dac_abs_eadd", "1fffff"},
        {"UserSelectDevice", "Buf_set_sadd", "7fff00"},
        {"UserSelectDevice", "W_type", "1"},
        {"UserWorkFolder", "folder_name", "C:\\work\\roms"},
        {"WindowData", "bottom", "172"},
        {"WindowData", "left", "-4"},
        {"WindowData", "right", "700"},
        {"WindowData", "top", "10"},
    };
    std::string path = TempPath("roundtrip");
    std::remove(path.c_str());
    IniFileStore written(path);
    for (const auto &k : keys)
        written.WriteText(k.section, k.key, k.text);
    std::string file = ReadWholeFile(path);

    // Holders that differ from every stored value, so that a key that is not read shows.
    ProgrammerModel = 22;
    RomVersion = CommName = WorkFolder = "";
    CommSpeed = 9600;
    DeviceSelection = DeviceSelectionState{};
    OperationRange = OperationRangeState{};
    SavedWindowRect = {};
    for (std::span<const SettingsKey> table :
         {LinkSettingsKeys(), DeviceSettingsKeys(), FileSettingsKeys(), WindowSettingsKeys()})
        ReadSettingsKeys(written, table);

    std::string again = TempPath("roundtrip-again");
    std::remove(again.c_str());
    IniFileStore rewritten(again);
    WriteAllSettings(rewritten);
    for (const auto &k : keys)
        EXPECT_EQ(rewritten.ReadText(k.section, k.key, "", 300),
                  written.ReadText(k.section, k.key, "", 300))
            << k.section << " " << k.key;
    EXPECT_EQ(ReadWholeFile(again), file) << "every key, in the order of the file";
    std::remove(path.c_str());
    std::remove(again.c_str());
}

namespace {
// Code-page-932 texts as the program holds them.
const std::string MakerTI = " \x82\x73\x82\x68";             // " ＴＩ"
const std::string JapaneseFolder = "C:\\\x93\xFA\x96\x7B\\"; // "C:\日本\"
// Second bytes that are ASCII punctuation: "―" (0x5C, a backslash), "ソ" (0x5C), "ー" (0x5B, '['),
// "ゼ" (0x5D, ']').
const std::string TrailBytes = "\x81\x5C\x83\x5C\x81\x5B\x83\x5D";

// The same texts as UTF-16 code units, for files in Unicode.
const std::u16string MakerTI16 = u" \uFF34\uFF29";
const std::u16string JapaneseFolder16 = u"C:\\\u65E5\u672C\\";
} // namespace

// The file's bytes are the program's bytes, whatever the system's code page: a full-width maker
// and a Japanese work folder come back as they went in, and the file holds them as such.
TEST(SettingsFile, CodePage932TextsPassUnchanged) {
    std::string path = TempPath("cp932");
    std::remove(path.c_str());
    IniFileStore store(path);
    store.WriteText("UserSelectDevice", "Maker_name", MakerTI);
    store.WriteText("UserSelectDevice", "Device_name", TrailBytes);
    store.WriteText("UserWorkFolder", "folder_name", JapaneseFolder);
    EXPECT_EQ(ReadWholeFile(path),
              "[UserSelectDevice]\r\nMaker_name=" + MakerTI + "\r\nDevice_name=" + TrailBytes +
                  "\r\n[UserWorkFolder]\r\nfolder_name=" + JapaneseFolder + "\r\n");
    // The profile read drops the blank before the maker; the device settings put it back.
    EXPECT_EQ(store.ReadText("UserSelectDevice", "Maker_name", "", 32), MakerTI.substr(1));
    EXPECT_EQ(store.ReadText("UserSelectDevice", "Device_name", "", 32), TrailBytes);
    EXPECT_EQ(store.ReadText("UserWorkFolder", "folder_name", "", 260), JapaneseFolder);
    DeviceSelection = DeviceSelectionState{};
    ReadSettingsKeys(store, DeviceSettingsKeys());
    EXPECT_EQ(DeviceSelection.MakerName, MakerTI);
    std::remove(path.c_str());
}

// Files in Unicode (as the system's profile functions keep a file that has a byte order mark, or
// as an editor saves one) are read as the same texts, and the next write turns the file into the
// program's code-page-932 bytes with every other key kept.
TEST(SettingsFile, UnicodeFilesAreReadAndRewrittenInCodePage932) {
    std::u16string text16 = u"[UserSelectDevice]\r\nMaker_name=" + MakerTI16 +
                            u"\r\n[UserWorkFolder]\r\nfolder_name=" + JapaneseFolder16 + u"\r\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t c : text16) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    const std::string utf8 = "\xEF\xBB\xBF[UserSelectDevice]\r\nMaker_name= "
                             "\xEF\xBC\xB4\xEF\xBC\xA9\r\n[UserWorkFolder]\r\nfolder_name=C:\\"
                             "\xE6\x97\xA5\xE6\x9C\xAC\\\r\n";
    const struct {
        const char *name;
        std::string bytes;
    } files[] = {{"UTF-16 little endian", le}, {"UTF-16 big endian", be}, {"UTF-8", utf8}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        std::string path = TempPath("unicode");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << f.bytes;
        IniFileStore store(path);
        EXPECT_EQ(store.ReadText("UserSelectDevice", "Maker_name", "", 32), MakerTI.substr(1));
        EXPECT_EQ(store.ReadText("UserWorkFolder", "folder_name", "", 260), JapaneseFolder);
        store.WriteText("CommPort", "CommName", "COM2");
        EXPECT_EQ(ReadWholeFile(path), "[UserSelectDevice]\r\nMaker_name=" + MakerTI +
                                           "\r\n[UserWorkFolder]\r\nfolder_name=" + JapaneseFolder +
                                           "\r\n[CommPort]\r\nCommName=COM2\r\n");
        std::remove(path.c_str());
    }
    // A character that code page 932 lacks reads as '?'.
    EXPECT_EQ(SettingsFileText("\xEF\xBB\xBFx=\xC3\xA9"), "x=?");
}

// The safer write's section stays out of the file of a user who never turned it on; once used it
// is kept, also when turned off again.
TEST(SettingsFile, SaferWriteSectionOnlyOnceUsed) {
    std::string path = TempPath("safer");
    std::remove(path.c_str());
    IniFileStore store(path);
    ReadSaferWriteSettings(store);
    EXPECT_EQ(0, CheckChipBeforeWrite);
    EXPECT_EQ(0, ListEveryDifference);
    WriteSaferWriteSettings(store);
    EXPECT_EQ("", ReadWholeFile(path));

    CheckChipBeforeWrite = 1;
    WriteSaferWriteSettings(store);
    EXPECT_EQ("[SaferWrite]\r\nCheckBeforeWrite=1\r\nListDifferences=0\r\n", ReadWholeFile(path));

    CheckChipBeforeWrite = 0;
    ReadSaferWriteSettings(store);
    EXPECT_EQ(1, CheckChipBeforeWrite);
    EXPECT_EQ(0, ListEveryDifference);
    CheckChipBeforeWrite = 0;
    WriteSaferWriteSettings(store);
    EXPECT_EQ("[SaferWrite]\r\nCheckBeforeWrite=0\r\nListDifferences=0\r\n", ReadWholeFile(path));

    ReadSaferWriteSettings(store);
    EXPECT_EQ(0, CheckChipBeforeWrite);
    std::remove(path.c_str());
}
