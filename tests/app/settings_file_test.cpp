// The settings file: where it lives, how its numbers read, and the full write at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/settings_file.h"
#include "devices/device_selection.h"
#include "files/file_state.h"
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
    WindowRectangle r = ReadWindowData(store);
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

TEST(SettingsFile, LowerHexHasNoLeadingZeros) {
    EXPECT_EQ(LowerHex(0), "0");
    EXPECT_EQ(LowerHex(0x2F), "2f");
    EXPECT_EQ(LowerHex(0x7FFFF), "7ffff");
    EXPECT_EQ(LowerHex(0xFFFFFFFFu), "ffffffff");
}
