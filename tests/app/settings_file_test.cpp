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
#include "platform/ini_file_store.h"

namespace {
std::string TempPath(const char *name) {
    return std::string(QV_BINARY_DIR) + "/" + name + "." + std::to_string(getpid()) + ".ini";
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
    EXPECT_EQ(ReadAll(path), "[ConnectQuorvel]\r\nUserQuorvel=33\r\nRomVersion=1.58\r\n"
                             "[CommPort]\r\nCommName=\\\\.\\COM36\r\nCommSpeed=38400\r\n"
                             "[UserSelectDevice]\r\nMaker_name= AMD\r\nDevice_name=Am27C256\r\n"
                             "Device_type=EP\r\nDevice_code=a3\r\nDac_set_eadd=7ffff\r\n"
                             "Dac_abs_eadd=7fff\r\nBuf_set_sadd=0\r\nW_type=1\r\n"
                             "[UserWorkFolder]\r\nfolder_name=C:\\work\r\n"
                             "[WindowData]\r\nbottom=172\r\nleft=-4\r\nright=700\r\ntop=10\r\n");
    // Written a second time over itself, the file keeps its shape.
    std::string before = ReadAll(path);
    WriteAllSettings(store);
    EXPECT_EQ(ReadAll(path), before);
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
    std::string file = ReadAll(path);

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
    EXPECT_EQ(ReadAll(again), file) << "every key, in the order of the file";
    std::remove(path.c_str());
    std::remove(again.c_str());
}
