// Write, compare and read through the program's own windows under Wine, with the programmer
// simulator on COM1: an image loaded from a file goes into the chip, is compared, and comes back
// into another part of the image, each checked byte for byte against the simulator's chip; and
// an injected fault ends with its message and the main window enabled.
#include "gui_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/test_files.h"

namespace {
using namespace std::chrono_literals;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013, IdAll = 1203;
const std::vector<std::string> Am27C256 = {"--device", "23,AMD,Am27C256"};

class TransfersGui : public GuiSession {
protected:
    std::string dir, chipPath;

    void SetUp() override {
        GuiSession::SetUp();
        dir = ScratchFolder("transfers");
        chipPath = dir + "/chip.bin";
    }
    using GuiSession::Start;
    // The simulator on COM1 with a device it remembers, dumping its chip after every change,
    // and the program up to its main window with that device restored.
    // With `linkPath`, COM1 is that path, a link qvsim makes to its terminal, so that a simulator
    // started again behind the same path is the same port to the program (a cable plugged back).
    void Start(int model, std::vector<std::string> extra, const std::string &deviceKeys = "",
               const std::string &linkPath = "") {
        std::vector<std::string> args = {
            "--model", std::to_string(model), "--speed", "9600", "--dump", chipPath};
        args.insert(args.end(), extra.begin(), extra.end());
        Start({.simulator = args,
               .link = linkPath,
               .settings = ConnectionSettings(model) + "[UserSelectDevice]\r\n" + deviceKeys});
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
        ChooseFile(IDM_OPEN, "Open", path);
        Window load = WaitForDialogWith(6100);
        Click(Child(load, "Button", 6103));
        PressButton(load, "OK");
        WaitForWindowGone(load);
        main = WaitForMainWindow(60s);
    }
    // Saves the whole image as a binary file and returns its bytes.
    std::string SaveWholeImage(const std::string &path) {
        ChooseFile(IDM_SAVE_AS, "Save As", path);
        Window save = WaitForDialogWith(803);
        Click(Child(save, "Button", 6103));
        SetText(Child(save, "Edit", 803), "7FFFFF");
        PressButton(save, "OK");
        main = WaitForMainWindow(60s);
        std::string bytes;
        WaitUntil([&] { return (bytes = ReadWholeFile(path)).size() == 0x800000; },
                  "the saved image");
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
};
} // namespace

TEST_F(TransfersGui, WriteCompareAndReadBackOnAQuorvel33) {
    const std::string data = RandomBytes(0x8000, 3);
    const std::string file = dir + "/image.bin";
    WriteWholeFile(file, data);
    unsigned sum = 0;
    for (char c : data)
        sum += static_cast<uint8_t>(c);
    char checkSum[8];
    std::snprintf(checkSum, sizeof checkSum, "%04X", sum & 0xFFFF);

    Start(33, Am27C256);
    WaitForStatus(" AMD   Am27C256");
    LoadBinary(file);

    MessageBoxContent box = RunCommand(IDM_WRITE, "Write", "0", "7FFF", "0");
    EXPECT_EQ(std::string("Write\n(The rest 0 Times)OK\nCheck Sum:") + checkSum, box.text);
    EXPECT_EQ("information", box.icon);
    ExpectMainWindowBack();
    EXPECT_TRUE(ReadWholeFile(chipPath) == data) << "the chip differs from the image";

    box = RunCommand(IDM_COMPARE, "Verify", "0", "7FFF", "0");
    EXPECT_EQ(std::string("Comparison\n(The rest 0 Times)OK\nCheck Sum:") + checkSum, box.text);
    ExpectMainWindowBack();

    box = RunCommand(IDM_READ, "Read", "0", "7FFF", "10000");
    EXPECT_EQ(std::string("Check Sum OK\nCheck Sum:") + checkSum, box.text);
    ExpectMainWindowBack();
    std::string image = SaveWholeImage(dir + "/saved.bin");
    EXPECT_TRUE(image.substr(0x10000, 0x8000) == ReadWholeFile(chipPath))
        << "the read differs from the chip";
    EXPECT_TRUE(image.substr(0, 0x8000) == data);
}

TEST_F(TransfersGui, InjectedWriteErrorEndsWithItsMessageAndTheWindowEnabled) {
    std::vector<std::string> extra = Am27C256;
    extra.insert(extra.end(), {"--error", "WT=11,01234,5A,00"});
    Start(33, extra);
    WaitForStatus(" AMD   Am27C256");
    MessageBoxContent box = RunCommand(IDM_WRITE, "Write", "0", "FF", "0");
    EXPECT_EQ("Write Error\nADDRESS=01234\nBUFFER-DATA=5A\nDEVICE-DATA=00", box.text);
    EXPECT_EQ("warning", box.icon);
    ExpectMainWindowBack();
}

TEST_F(TransfersGui, Quorvel11WriteAndReadBack) {
    const std::string data = RandomBytes(0x8000, 5);
    const std::string file = dir + "/image.bin";
    WriteWholeFile(file, data);
    // The Quorvel-11 takes its device from the settings file.
    Start(11, {},
          "Maker_name= NEC\r\nDevice_name=uPD27C256\r\nDevice_type=EP\r\nDevice_code=7\r\n");
    WaitForStatus(" NEC   uPD27C256");
    LoadBinary(file);
    // 1024 records, each after the 50 ms pause the programmer needs to program the one before:
    // about a minute on the simulator, more on a busy machine.
    MessageBoxContent box = RunCommand(IDM_WRITE, "Write", "0", "7FFF", "0", 300s);
    EXPECT_EQ("Write OK\n", box.text);
    ExpectMainWindowBack();
    EXPECT_TRUE(ReadWholeFile(chipPath) == data) << "the chip differs from the image";
    box = RunCommand(IDM_READ, "Read", "0", "7FFF", "20000");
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
    MessageBoxContent box = RunCommand(IDM_READ, "Read", "0", "FF", "0");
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
    const std::string data = RandomBytes(0x8000, 11);
    const std::string file = dir + "/image.bin";
    WriteWholeFile(file, data);
    const std::string linkPath = dir + "/com1";
    const std::string writeOk = "Write\n(The rest 0 Times)OK\nCheck Sum:";

    Start(33, Am27C256, "", linkPath);
    WaitForStatus(" AMD   Am27C256");
    LoadBinary(file);
    MessageBoxContent box = RunCommand(IDM_WRITE, "Write", "0", "7FFF", "0");
    EXPECT_EQ(0u, box.text.find(writeOk)) << box.text;
    ExpectMainWindowBack();
    EXPECT_TRUE(ReadWholeFile(chipPath) == data) << "the chip differs from the image";

    // Switched off and on: a fresh programmer behind the same port.
    sim.Stop();
    std::remove(chipPath.c_str());
    std::vector<std::string> args = {"--model", "33",     "--speed", "9600",
                                     "--dump",  chipPath, "--link",  linkPath};
    args.insert(args.end(), Am27C256.begin(), Am27C256.end());
    StartSimulator(args);
    ASSERT_FALSE(HasFatalFailure());
    box = RunCommand(IDM_WRITE, "Write", "0", "7FFF", "0");
    EXPECT_EQ(0u, box.text.find(writeOk)) << box.text;
    ExpectMainWindowBack();
    EXPECT_NE(std::string::npos, sim.ReadLog().find("CMD LX0"))
        << "no download after the reconnect";
    EXPECT_TRUE(ReadWholeFile(chipPath) == data) << "the chip differs from the file";
    WaitForStatus(" AMD   Am27C256");
}

// One representative command for each fault of the simulator, through the program's windows: the
// message the user sees, the main window given back, and a following command that works. The
// whole table of faults against commands runs natively (tests/operations/fault_table_test.cpp).
struct GuiFault {
    const char *name;
    int model;
    std::vector<std::string> switches;
    int command;     // IDM_WRITE, IDM_READ or IDM_BLANK_CHECK
    const char *box; // what the box starts with
    int next;        // the command that must work after it
    const char *nextBox;
    bool restart = false; // the programmer is back only as a new simulator behind the same port
};

void PrintTo(const GuiFault &f, std::ostream *out) {
    *out << f.name;
}

const char *const DownloadFailed = "It can't transfer it to Quorvel properly from the PC.";
const char *const UploadFailed = "It can't transfer it to the Quorvel properly from PC";
const char *const WriteOk = "Write\n(The rest 0 Times)OK\nCheck Sum:";
const char *const ReadOk = "Check Sum OK\nCheck Sum:";

class GuiFaults : public TransfersGui, public ::testing::WithParamInterface<GuiFault> {
protected:
    MessageBoxContent Run(int command) {
        if (command == IDM_BLANK_CHECK) {
            Command(main, command);
            return Answer("OK", 60s);
        }
        return RunCommand(command, command == IDM_WRITE ? "Write" : "Read", "0", "3FF", "0");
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
        StartSimulator({"--model", std::to_string(f.model), "--speed", "9600", "--dump", chipPath,
                        "--link", linkPath, Am27C256[0], Am27C256[1]});
        ASSERT_FALSE(HasFatalFailure());
    }
    box = Run(f.next);
    EXPECT_EQ(0u, box.text.find(f.nextBox)) << box.text;
    ExpectMainWindowBack();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, GuiFaults, ::testing::Values(
    // Probe ON VR 33 and the restore's US0 US1 US2 TS BS TW, then the write's ON VR 33 and A0:
    // the bank select goes unanswered. The programmer stays silent until switched off and on.
    GuiFault{"SilentAtTheBankSelect", 33, {"--silent-after", "12"}, IDM_WRITE, "Quorvel does not answer.", IDM_WRITE, WriteOk, true},
    // The same write's A0, LX0 and WT answered, then the return to the first bank is not: the
    // result box says so too, and the next command connects to the programmer again.
    GuiFault{"SilentAtTheClosingSelect", 33, {"--silent-after", "15"}, IDM_WRITE, WriteOk, IDM_WRITE, WriteOk, true},
    GuiFault{"ErrorReply", 33, {"--error", "WT=12,00123,5A,A5@1"}, IDM_WRITE, "Verify Error\nADDRESS=00123", IDM_WRITE, WriteOk},
    // Refused five times, the programmer ends the download with its own report, which is shown.
    GuiFault{"HeaderRefused", 33, {"--nak-header", "P:5"}, IDM_WRITE, "Parameter Error(SYSTEM)", IDM_READ, ReadOk},
    GuiFault{"BlockRefused", 33, {"--nak-block", "S:5"}, IDM_WRITE, "Sum Check ErrorSYSTEM)", IDM_READ, ReadOk},
    GuiFault{"DownloadStopped", 33, {"--stop-block", "2"}, IDM_WRITE, DownloadFailed, IDM_READ, ReadOk},
    GuiFault{"UploadCheckWrong", 33, {"--bad-upload-check", "5"}, IDM_READ, UploadFailed, IDM_WRITE, WriteOk},
    GuiFault{"UploadHeaderWrong", 33, {"--bad-upload-header", "5"}, IDM_READ, UploadFailed, IDM_WRITE, WriteOk},
    GuiFault{"StreamError", 11, {"--stream-error", "3"}, IDM_WRITE, "Write Error\nAddress:", IDM_BLANK_CHECK, "Blank Check"},
    GuiFault{"NotBlank", 33, {"--not-blank", "123"}, IDM_BLANK_CHECK, "Blank Check Error\nAddress:    00000123", IDM_READ, ReadOk},
    GuiFault{"UnpluggedMidWrite", 33, {"--unplug-after", "600"}, IDM_WRITE, "Don't Communication.", IDM_WRITE, WriteOk, true},
    GuiFault{"SplitReply", 33, {"--split-reply", "WT=300"}, IDM_WRITE, WriteOk, IDM_READ, ReadOk}));
// clang-format on

namespace {
// Line noise on the cable after the start-up (qvsim --noise from the tenth command, the first of
// the write's own exchange): one form of the write each, and noise that the block form's checks
// send again, that a raw download's sum finds, and that strikes the programmer's replies.
struct NoiseRun {
    const char *name;
    const char *firmware; // 1.58: the block form; 1.30: the raw form
    std::vector<std::string> noise;
};

class TransfersNoiseGui : public TransfersGui, public testing::WithParamInterface<NoiseRun> {};
} // namespace

TEST_P(TransfersNoiseGui, AWriteEitherLeavesTheChipHoldingTheImageOrShowsOneBox) {
    const NoiseRun &run = GetParam();
    const std::string data = RandomBytes(0x1000, 17);
    const std::string file = dir + "/image.bin";
    WriteWholeFile(file, data);
    std::vector<std::string> extra = Am27C256;
    extra.insert(extra.end(), {"--firmware", run.firmware, "--noise-commands", "10"});
    extra.insert(extra.end(), run.noise.begin(), run.noise.end());
    Start(33, extra);
    WaitForStatus(" AMD   Am27C256");
    LoadBinary(file);

    const MessageBoxContent box = RunCommand(IDM_WRITE, "Write", "0", "FFF", "0");
    ExpectMainWindowBack();
    EXPECT_FALSE(FindBox().has_value()) << "a second box after the first";
    const std::string wire = sim.ReadLog();
    EXPECT_NE(std::string::npos, wire.find("FAULT noise")) << "the noise never struck: " << wire;
    if (box.text.rfind(WriteOk, 0) == 0) {
        EXPECT_EQ("information", box.icon);
        std::string chip;
        WaitUntil([&] { return (chip = ReadWholeFile(chipPath)).size() >= 0x1000; }, "the chip");
        EXPECT_TRUE(chip.substr(0, 0x1000) == data) << "a success with other data than the image";
    } else {
        EXPECT_EQ("warning", box.icon) << box.text;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Noise, TransfersNoiseGui, ::testing::Values(
    NoiseRun{"BlockFlips", "1.58", {"--noise", "rx:flip:0.002", "--noise-seed", "3"}},
    NoiseRun{"BlockDrops", "1.58", {"--noise", "rx:drop:0.001", "--noise-seed", "5"}},
    NoiseRun{"RawFlips", "1.30", {"--noise", "rx:flip:0.002", "--noise-seed", "3"}},
    NoiseRun{"RepliesDamaged", "1.58", {"--noise", "tx:flip:0.1", "--noise-seed", "2"}}),
    [](const testing::TestParamInfo<NoiseRun> &info) { return std::string(info.param.name); });
// clang-format on
