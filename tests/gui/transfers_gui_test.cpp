// Write, compare and read through the program's own windows under Wine, with the programmer
// simulator on COM1: an image loaded from a file goes into the chip, is compared, and comes back
// into another part of the image, each checked byte for byte against the simulator's chip; and
// an injected fault ends with its message and the main window enabled.
#include "gui_harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/sim/sim_process.h"

namespace {
using namespace std::chrono_literals;
const int CommandOpen = 10, CommandSaveAs = 12, CommandWrite = 42, CommandRead = 43,
          CommandCompare = 45;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013, IdAll = 1203,
          IdProgressText = 601;
const std::vector<std::string> Am27C256 = {"--device", "23,AMD,Am27C256"};

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TransfersGui : public GuiTest {
protected:
    SimProcess sim;
    Window main;
    std::string dir, chipPath;

    void SetUp() override {
        GuiTest::SetUp();
        dir = std::string(QV_BINARY_DIR) + "/tests/gui/transfers-scratch/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        chipPath = dir + "/chip.bin";
    }
    void TearDown() override {
        GuiTest::TearDown();
        sim.Stop();
        std::system("wine reg delete 'HKLM\\Software\\Wine\\Ports' /v COM1 /f >/dev/null 2>&1");
    }
    // The simulator on COM1 with a device it remembers, dumping its chip after every change,
    // and the program up to its main window with that device restored.
    // With `linkPath`, COM1 is that path, a link qvsim makes to its terminal, so that a simulator
    // started again behind the same path is the same port to the program (a cable plugged back).
    void Start(int model, std::vector<std::string> extra, const std::string &deviceKeys = "",
               const std::string &linkPath = "") {
        std::vector<std::string> args = {
            "--model", std::to_string(model), "--speed", "9600", "--dump", chipPath};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!linkPath.empty())
            args.insert(args.end(), {"--link", linkPath});
        ASSERT_TRUE(sim.Start(args, SimTempPath("wire.log"))) << sim.Error();
        MapComPort(1, linkPath.empty() ? sim.TerminalPath() : linkPath);
        WriteSettingsFile("[ConnectQuorvel]\r\nUserQuorvel=" + std::to_string(model) +
                          "\r\nRomVersion=0.00\r\n[CommPort]\r\nCommName=COM1\r\nCommSpeed=9600\r\n"
                          "[UserSelectDevice]\r\n" +
                          deviceKeys);
        StartProgram();
        main = WaitForMainWindow();
    }
    void WaitForStatus(const std::string &text) {
        WaitUntil([&] { return StatusTexts(main).at(0) == text; },
                  "status part 0 \"" + text + "\"");
    }
    // A message box: the progress window has the same class and caption but no buttons.
    std::optional<Window> FindBox() {
        for (const Window &w : TopLevelWindows()) {
            if (!w.visible || w.className != "#32770" || w.title != "Quorvel for Win32")
                continue;
            for (const Window &c : Children(w))
                if (c.className == "Button" && c.visible)
                    return w;
        }
        return std::nullopt;
    }
    std::optional<Window> FindProgress() {
        for (const Window &w : TopLevelWindows())
            if (w.visible && w.className == "#32770" && w.title == "Quorvel for Win32")
                for (const Window &c : Children(w))
                    if (c.className == "Static" && c.id == IdProgressText)
                        return w;
        return std::nullopt;
    }
    MessageBoxContent Answer(const std::string &button = "OK",
                             Deadline deadline = DefaultDeadline) {
        std::optional<Window> box;
        WaitUntil([&] { return (box = FindBox()).has_value(); }, "a message box", deadline);
        if (!box)
            return {};
        MessageBoxContent content = ReadMessageBox(*box);
        PressButton(*box, button);
        WaitForWindowGone(*box);
        return content;
    }
    // A visible dialog of the program that holds a control with `id` (LOADFILE, SAVEFILE).
    Window WaitForDialogWith(int id) {
        Window found;
        WaitUntil(
            [&] {
                for (const Window &w : TopLevelWindows()) {
                    if (!w.visible || w.className != "#32770")
                        continue;
                    for (const Window &c : Children(w))
                        if (c.id == id) {
                            found = w;
                            return true;
                        }
                }
                return false;
            },
            "a dialog with control " + std::to_string(id));
        return found;
    }
    void ChooseFile(int command, const std::string &dialogTitle, const std::string &unixPath) {
        Command(main, command);
        Window dialog = WaitForWindow("#32770", dialogTitle);
        SetText(Child(dialog, "Edit", 1148), WindowsPath(unixPath));
        Click(Child(dialog, "Button", 1));
        WaitForWindowGone(dialog);
    }
    // Opens a binary file into the image from address 0.
    void LoadBinary(const std::string &path) {
        ChooseFile(CommandOpen, "Open", path);
        Window load = WaitForDialogWith(6100);
        Click(Child(load, "Button", 6103));
        PressButton(load, "OK");
        WaitForWindowGone(load);
        main = WaitForMainWindow(60s);
    }
    // Saves the whole image as a binary file and returns its bytes.
    std::string SaveWholeImage(const std::string &path) {
        ChooseFile(CommandSaveAs, "Save As", path);
        Window save = WaitForDialogWith(803);
        Click(Child(save, "Button", 6103));
        SetText(Child(save, "Edit", 803), "7FFFFF");
        PressButton(save, "OK");
        main = WaitForMainWindow(60s);
        std::string bytes;
        WaitUntil([&] { return (bytes = Slurp(path)).size() == 0x800000; }, "the saved image");
        return bytes;
    }
    // A device command through its range dialog and confirmation; returns the result box.
    MessageBoxContent RunCommand(int command, const std::string &title, const std::string &start,
                                 const std::string &end, const std::string &buffer,
                                 Deadline resultWait = 120s) {
        Command(main, command);
        Window dialog = WaitForWindow("#32770", title);
        SetText(Child(dialog, "Edit", IdDeviceStart), start);
        SetText(Child(dialog, "Edit", IdDeviceEnd), end);
        SetText(Child(dialog, "Edit", IdBufferStart), buffer);
        Click(Child(dialog, "Button", IdAll));
        PressButton(dialog, "OK");
        MessageBoxContent confirmation = Answer("OK");
        EXPECT_EQ(0u, confirmation.text.find("Device(")) << confirmation.text;
        return Answer("OK", resultWait);
    }
    void ExpectMainWindowBack() {
        WaitUntil([&] { return Refresh(main).enabled; }, "the main window enabled");
        EXPECT_FALSE(FindProgress().has_value());
    }
};
} // namespace

TEST_F(TransfersGui, WriteCompareAndReadBackOnAQuorvel33) {
    std::string data(0x8000, '\0');
    std::mt19937 random(3);
    for (char &c : data)
        c = static_cast<char>(random());
    const std::string file = dir + "/image.bin";
    std::ofstream(file, std::ios::binary) << data;
    unsigned sum = 0;
    for (char c : data)
        sum += static_cast<uint8_t>(c);
    char checkSum[8];
    std::snprintf(checkSum, sizeof checkSum, "%04X", sum & 0xFFFF);

    Start(33, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    LoadBinary(file);

    MessageBoxContent box = RunCommand(CommandWrite, "Write", "0", "7FFF", "0");
    EXPECT_EQ(std::string("Write\n(The rest 0 Times)OK\nCheck Sum:") + checkSum, box.text);
    EXPECT_EQ("information", box.icon);
    ExpectMainWindowBack();
    EXPECT_TRUE(Slurp(chipPath) == data) << "the chip differs from the image";

    box = RunCommand(CommandCompare, "Verify", "0", "7FFF", "0");
    EXPECT_EQ(std::string("Comparison\n(The rest 0 Times)OK\nCheck Sum:") + checkSum, box.text);
    ExpectMainWindowBack();

    box = RunCommand(CommandRead, "Read", "0", "7FFF", "10000");
    EXPECT_EQ(std::string("Check Sum OK\nCheck Sum:") + checkSum, box.text);
    ExpectMainWindowBack();
    std::string image = SaveWholeImage(dir + "/saved.bin");
    EXPECT_TRUE(image.substr(0x10000, 0x8000) == Slurp(chipPath))
        << "the read differs from the chip";
    EXPECT_TRUE(image.substr(0, 0x8000) == data);
}

TEST_F(TransfersGui, InjectedWriteErrorEndsWithItsMessageAndTheWindowEnabled) {
    std::vector<std::string> extra = Am27C256;
    extra.insert(extra.end(), {"--error", "WT=11,01234,5A,00"});
    Start(33, extra);
    WaitForStatus(" AMD   Am27C256");
    MessageBoxContent box = RunCommand(CommandWrite, "Write", "0", "FF", "0");
    EXPECT_EQ("Write Error\nADDRESS=01234\nBUFFER-DATA=5A\nDEVICE-DATA=00", box.text);
    EXPECT_EQ("warning", box.icon);
    ExpectMainWindowBack();
}

TEST_F(TransfersGui, Quorvel11WriteAndReadBack) {
    std::string data(0x8000, '\0');
    std::mt19937 random(5);
    for (char &c : data)
        c = static_cast<char>(random());
    const std::string file = dir + "/image.bin";
    std::ofstream(file, std::ios::binary) << data;
    // The Quorvel-11 takes its device from the settings file.
    Start(11, {},
          "Maker_name= NEC\r\nDevice_name=uPD27C256\r\nDevice_type=EP\r\nDevice_code=7\r\n");
    WaitForStatus(" NEC   uPD27C256");
    LoadBinary(file);
    // 1024 records, each after the 50 ms pause the programmer needs to program the one before:
    // about a minute on the simulator, more on a busy machine.
    MessageBoxContent box = RunCommand(CommandWrite, "Write", "0", "7FFF", "0", 300s);
    EXPECT_EQ("Write OK\n", box.text);
    ExpectMainWindowBack();
    EXPECT_TRUE(Slurp(chipPath) == data) << "the chip differs from the image";
    box = RunCommand(CommandRead, "Read", "0", "7FFF", "20000");
    EXPECT_EQ(0u, box.text.find("Read OK\nCheck Sum:")) << box.text;
    ExpectMainWindowBack();
    std::string image = SaveWholeImage(dir + "/saved.bin");
    EXPECT_TRUE(image.substr(0x20000, 0x8000) == data) << "the read differs from the chip";
}

TEST_F(TransfersGui, Quorvel11ReadWithARecordLostWarnsInsteadOfReadOk) {
    // The programmer leaves out its third record (device bytes 0x40 to 0x5F) and still ends with
    // its OK and check sum.
    Start(11, {"--drop-read-record", "3"},
          "Maker_name= NEC\r\nDevice_name=uPD27C256\r\nDevice_type=EP\r\nDevice_code=7\r\n");
    WaitForStatus(" NEC   uPD27C256");
    MessageBoxContent box = RunCommand(CommandRead, "Read", "0", "FF", "0");
    EXPECT_EQ("32 bytes of the data from Quorvel did not arrive.\n"
              "The image holds only what arrived. The read was not completed.",
              box.text);
    EXPECT_EQ("warning", box.icon);
    EXPECT_EQ("Quorvel for Win32", box.caption);
    ExpectMainWindowBack();
    EXPECT_FALSE(FindBox().has_value()) << "a second box after the first";
}

// The programmer switched off and on after a write: it comes back with an empty buffer and an
// erased chip. The next write finds the old port dead, connects again, downloads the image again
// and leaves the chip equal to the file.
TEST_F(TransfersGui, WriteAfterTheProgrammerWasSwitchedOffAndOnDownloadsAgain) {
    std::string data(0x8000, '\0');
    std::mt19937 random(11);
    for (char &c : data)
        c = static_cast<char>(random());
    const std::string file = dir + "/image.bin";
    std::ofstream(file, std::ios::binary) << data;
    const std::string linkPath = dir + "/com1";
    const std::string writeOk = "Write\n(The rest 0 Times)OK\nCheck Sum:";

    Start(33, Am27C256, "", linkPath);
    WaitForStatus(" AMD   Am27C256");
    LoadBinary(file);
    MessageBoxContent box = RunCommand(CommandWrite, "Write", "0", "7FFF", "0");
    EXPECT_EQ(0u, box.text.find(writeOk)) << box.text;
    ExpectMainWindowBack();
    EXPECT_TRUE(Slurp(chipPath) == data) << "the chip differs from the image";

    // Switched off and on: a fresh programmer behind the same port.
    sim.Stop();
    std::remove(chipPath.c_str());
    std::vector<std::string> args = {"--model", "33",     "--speed", "9600",
                                     "--dump",  chipPath, "--link",  linkPath};
    args.insert(args.end(), Am27C256.begin(), Am27C256.end());
    ASSERT_TRUE(sim.Start(args, SimTempPath("wire.log"))) << sim.Error();
    box = RunCommand(CommandWrite, "Write", "0", "7FFF", "0");
    EXPECT_EQ(0u, box.text.find(writeOk)) << box.text;
    ExpectMainWindowBack();
    EXPECT_NE(std::string::npos, sim.ReadLog().find("CMD LX0"))
        << "no download after the reconnect";
    EXPECT_TRUE(Slurp(chipPath) == data) << "the chip differs from the file";
    WaitForStatus(" AMD   Am27C256");
}

// One representative command for each fault of the simulator, through the program's windows: the
// message the user sees, the main window given back, and a following command that works. The
// whole table of faults against commands runs natively (tests/operations/fault_table_test.cpp).
struct GuiFault {
    const char *name;
    int model;
    std::vector<std::string> switches;
    int command;     // CommandWrite, CommandRead or CommandBlankCheck
    const char *box; // what the box starts with
    int next;        // the command that must work after it
    const char *nextBox;
    bool restart = false; // the programmer is back only as a new simulator behind the same port
};

void PrintTo(const GuiFault &f, std::ostream *out) {
    *out << f.name;
}

const int CommandBlankCheck = 41;
const char *const DownloadFailed = "It can't transfer it to Quorvel properly from the PC.";
const char *const UploadFailed = "It can't transfer it to the Quorvel properly from PC";
const char *const WriteOk = "Write\n(The rest 0 Times)OK\nCheck Sum:";
const char *const ReadOk = "Check Sum OK\nCheck Sum:";

class GuiFaults : public TransfersGui, public ::testing::WithParamInterface<GuiFault> {
protected:
    MessageBoxContent Run(int command) {
        if (command == CommandBlankCheck) {
            Command(main, command);
            return Answer("OK", 60s);
        }
        return RunCommand(command, command == CommandWrite ? "Write" : "Read", "0", "3FF", "0");
    }
};

TEST_P(GuiFaults, EndsWithItsMessageTheWindowBackAndTheNextCommandWorking) {
    const GuiFault f = GetParam();
    const std::string linkPath = dir + "/com1";
    std::vector<std::string> extra = f.switches;
    std::string deviceKeys;
    if (f.model == 11)
        deviceKeys =
            "Maker_name= NEC\r\nDevice_name=uPD27C256\r\nDevice_type=EP\r\nDevice_code=7\r\n";
    else
        extra.insert(extra.end(), Am27C256.begin(), Am27C256.end());
    Start(f.model, extra, deviceKeys, linkPath);
    WaitForStatus(f.model == 11 ? " NEC   uPD27C256" : " AMD   Am27C256");

    MessageBoxContent box = Run(f.command);
    if (std::string(f.name) == "UnpluggedMidWrite" && box.text == DownloadFailed) {
        // Wine reads a terminal whose other side has closed as silence, not as a failed read:
        // the program then sees a programmer that stopped in the middle of the download.
    } else {
        EXPECT_EQ(0u, box.text.find(f.box)) << box.text;
    }
    if (std::string(f.name) == "SilentAtTheClosingSelect") {
        EXPECT_NE(std::string::npos, box.text.find("Quorvel did not answer after this."))
            << box.text;
    }
    ExpectMainWindowBack();
    EXPECT_FALSE(FindBox().has_value()) << "a second box after the first";
    if (f.restart) {
        // The programmer is switched off and on again, or plugged back in (the simulator closed
        // its terminal): a new simulator behind the same port.
        if (std::string(f.name) == "UnpluggedMidWrite") {
            EXPECT_TRUE(sim.WaitForExit(10s));
        }
        sim.Stop();
        ASSERT_TRUE(sim.Start({"--model", std::to_string(f.model), "--speed", "9600", "--dump",
                               chipPath, "--link", linkPath, Am27C256[0], Am27C256[1]},
                              SimTempPath("wire.log")))
            << sim.Error();
    }
    box = Run(f.next);
    EXPECT_EQ(0u, box.text.find(f.nextBox)) << box.text;
    ExpectMainWindowBack();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, GuiFaults, ::testing::Values(
    // Probe ON VR 33 and the restore's US0 US1 US2 TS BS TW, then the write's ON VR 33 and A0:
    // the bank select goes unanswered. The programmer stays silent until switched off and on.
    GuiFault{"SilentAtTheBankSelect", 33, {"--silent-after", "12"}, CommandWrite, "Quorvel does not answer.", CommandWrite, WriteOk, true},
    // The same write's A0, LX0 and WT answered, then the return to the first bank is not: the
    // result box says so too, and the next command connects to the programmer again.
    GuiFault{"SilentAtTheClosingSelect", 33, {"--silent-after", "15"}, CommandWrite, WriteOk, CommandWrite, WriteOk, true},
    GuiFault{"ErrorReply", 33, {"--error", "WT=12,00123,5A,A5@1"}, CommandWrite, "Verify Error\nADDRESS=00123", CommandWrite, WriteOk},
    // Refused five times, the programmer ends the download with its own report, which is shown.
    GuiFault{"HeaderRefused", 33, {"--nak-header", "P:5"}, CommandWrite, "Parameter Error(SYSTEM)", CommandRead, ReadOk},
    GuiFault{"BlockRefused", 33, {"--nak-block", "S:5"}, CommandWrite, "Sum Check ErrorSYSTEM)", CommandRead, ReadOk},
    GuiFault{"DownloadStopped", 33, {"--stop-block", "2"}, CommandWrite, DownloadFailed, CommandRead, ReadOk},
    GuiFault{"UploadCheckWrong", 33, {"--bad-upload-check", "5"}, CommandRead, UploadFailed, CommandWrite, WriteOk},
    GuiFault{"UploadHeaderWrong", 33, {"--bad-upload-header", "5"}, CommandRead, UploadFailed, CommandWrite, WriteOk},
    GuiFault{"StreamError", 11, {"--stream-error", "3"}, CommandWrite, "Write Error\nAddress:", CommandBlankCheck, "Blank Check"},
    GuiFault{"NotBlank", 33, {"--not-blank", "123"}, CommandBlankCheck, "Blank Check Error\nAddress:    00000123", CommandRead, ReadOk},
    GuiFault{"UnpluggedMidWrite", 33, {"--unplug-after", "600"}, CommandWrite, "Don't Communication.", CommandWrite, WriteOk, true},
    GuiFault{"SplitReply", 33, {"--split-reply", "WT=300"}, CommandWrite, WriteOk, CommandRead, ReadOk}));
// clang-format on
