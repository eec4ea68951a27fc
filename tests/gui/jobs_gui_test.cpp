// Production jobs in the real program under Wine, with the programmer simulator on COM1: Open Job
// selects the device, sets the range and loads the data file; the gate stops a Write of an image
// that is not the job's and lets the job's own image through; another device, range or data file
// chosen, or Close Job, ends the job and its gate; Save Job writes a job that opens.
#include "gui_session.h"

#include <cstdlib>

#include "app/option_dialog_ids.h"
#include "buffer/buffer_view_ids.h"
#include "buffer/checksums.h"
#include "devices/device_catalogue.h"
#include "devices/device_search.h"
#include "files/transfer_state.h"
#include "jobs/checksum_gate.h"
#include "jobs/job_file.h"
#include "resources/resource_ids.h"
#include "tests/cli/qvprog_run.h"
#include "tests/support/test_files.h"

namespace {
using namespace std::chrono_literals;
const int IdDeviceStart = 1201, IdDeviceEnd = 1202, IdBufferStart = 3013;
const int IdOpenFileName = 1148, IdLoadBinary = 6103;
const int IdMakers = 113, IdSizes = 114, IdDevices = 115;
const unsigned WM_COMMAND_ = 0x0111, LB_SETCURSEL_ = 0x0186;
const int LBN_SELCHANGE_ = 1;
const std::string NoJobTitle = "Quorvel for Win32 - Nothing";
const std::string BootJobTitle = "Quorvel for Win32 - boot.bin  (Job: boot)";
const std::string BootTitle = "Quorvel for Win32 - boot.bin";

std::string Trim(const std::string &s) {
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// The range of the jobs here: the first 16 KiB of an Am27C256, from image address 0.
const CheckedRange JobSpan{0, 0x3FFF, 0, 0x3FFF, 0, false};

// A job for `data` (binary, offset 0) over JobSpan, its checksums those of the data.
ProductionJob JobFor(const std::string &data, const std::string &dataFile, int model = 33) {
    ProductionJob job;
    job.name = "boot";
    job.model = model;
    job.maker = "AMD";
    job.device = "Am27C256";
    job.deviceStart = 0;
    job.deviceEnd = 0x3FFF;
    job.bufferStart = 0;
    job.dataFile = dataFile;
    job.format = FormatBinary;
    ImageChecksums sums = ChecksumRange(reinterpret_cast<const uint8_t *>(data.data()), 0, 0x3FFF);
    job.crc32 = sums.crc32;
    job.sha256 = DigestText(sums.sha256);
    job.sum16 = sums.sum16;
    return job;
}

class JobsGui : public GuiSession {
protected:
    std::string dir, dump;
    const std::string data = RandomBytes(0x4000, 5);

    void SetUp() override {
        GuiSession::SetUp();
        dir = ScratchFolder("jobs");
        ASSERT_EQ(std::system(("mkdir -p '" + dir + "/fw'").c_str()), 0);
        WriteWholeFile(dir + "/fw/boot.bin", data);
        dump = dir + "/chip.bin";
    }
    // A Quorvel-33 that remembers an Am27C512 on COM1 (its chip dumped to `dump`), and the
    // program up to its main window with that device restored.
    void StartWithAm27C512() {
        Start({.simulator = {"--model", "33", "--speed", "9600", "--device", "31,AMD,Am27C512",
                             "--dump", dump},
               .settings = ConnectionSettings(33) + "[UserSelectDevice]\r\n"});
        if (HasFatalFailure())
            return;
        WaitForStatus(" AMD   Am27C512");
    }
    void WaitForTitle(const std::string &title) {
        WaitUntil([&] { return Refresh(main).title == title; }, "title " + title);
    }
    void WriteJob(const std::string &path, const ProductionJob &job) {
        WriteWholeFile(path, WriteJobText(job));
    }
    // A common file dialog of `command` with `title`, answered with `unixPath`.
    void Choose(int command, const std::string &title, const std::string &unixPath) {
        Command(main, command);
        Window dialog = WaitForWindow("#32770", title);
        SetText(Child(dialog, "Edit", IdOpenFileName), WindowsPath(unixPath));
        Click(Child(dialog, "Button", 1));
        WaitForWindowGone(dialog);
    }
    // Open Job up to the job shown in the title bar.
    void OpenJob(const std::string &unixPath, const std::string &title) {
        Choose(IDM_OPEN_JOB, "Open Job", unixPath);
        WaitForTitle(title);
        // The load's progress window closes on the worker timer's next tick.
        main = WaitForMainWindow(60s);
    }
    // File > Open of a binary file through LOADFILE.
    void OpenBinary(const std::string &unixPath) {
        Choose(IDM_OPEN, "Open", unixPath);
        Window load = WaitForDialogWith(IdLoadBinary);
        Click(Child(load, "Button", IdLoadBinary));
        PressButton(load, "OK");
        WaitForWindowGone(load);
        main = WaitForMainWindow(60s);
    }
    // Two bytes of the image changed in the hex view (Fill, which takes a range of two bytes at
    // least, from address `at`); returns the image's first 16 KiB as they now are.
    std::string EditImage(uint32_t at, uint8_t value) {
        Command(main, IDM_BUFFER_EDIT);
        Window view = WaitForWindow("Second Class", "Edit Buffer");
        Command(view, IDM_BUFFER_FILL);
        Window fill = WaitForDialogWith(801, "Fill");
        char first[16], last[16], byte[8];
        std::snprintf(first, sizeof first, "%X", static_cast<unsigned>(at));
        std::snprintf(last, sizeof last, "%X", static_cast<unsigned>(at + 1));
        std::snprintf(byte, sizeof byte, "%02X", value);
        SetText(Child(fill, "Edit", 801), first);
        SetText(Child(fill, "Edit", 802), last);
        SetText(Child(fill, "Edit", 803), byte);
        PressButton(fill, "OK");
        EXPECT_EQ(" Fillcommand Completion.", Answer().text);
        WaitForWindowGone(fill);
        std::string image = data;
        image[at] = image[at + 1] = static_cast<char>(value);
        return image;
    }
    // Device Select of `device` from the Quorvel-33's catalogue, through the dialog's lists.
    void SelectDevice(const std::string &device) {
        std::vector<DeviceMatch> found = FindDevice(CatalogueForModel(33), device, "AMD");
        ASSERT_EQ(1u, found.size());
        Command(main, IDM_DEVICE_SELECT);
        Window dialog = WaitForWindow("#32770", "Setting Device");
        for (auto [list, position] : {std::pair{IdMakers, found[0].maker},
                                      {IdSizes, found[0].size},
                                      {IdDevices, found[0].device}}) {
            Window box = Child(dialog, "ListBox", list);
            SendMessageTo(box, LB_SETCURSEL_, position, 0);
            SendMessageTo(dialog, WM_COMMAND_, (LBN_SELCHANGE_ << 16) | list,
                          std::stoll(box.handle, nullptr, 16));
        }
        PressButton(dialog, "Setting");
        WaitForWindowGone(dialog);
    }
    // Write and Program refused by the gate with its box for `image`, nothing sent.
    void ExpectGated(const ProductionJob &job, const std::string &image) {
        const std::string before = sim.ReadLog();
        for (int command : {IDM_WRITE, IDM_PROGRAM}) {
            Command(main, command);
            MessageBoxContent box = Answer("OK");
            GateResult expected =
                CheckJobGate(reinterpret_cast<const uint8_t *>(image.data()), JobSpan, job);
            EXPECT_EQ(expected.message, box.text);
            EXPECT_EQ(0u, box.text.find("CRC-32 of the image 0000-3FFF is " +
                                        Crc32Text(expected.actual.crc32) + "; the job expects " +
                                        Crc32Text(*job.crc32) + "."))
                << box.text;
            EXPECT_EQ("warning", box.icon);
            ExpectMainWindowBack();
        }
        // No range dialog, not a byte to the programmer.
        EXPECT_FALSE(FindWindow("#32770", "Write").has_value());
        EXPECT_EQ(before, sim.ReadLog());
    }
    // Write goes straight to its range dialog (no gate's box); left with Cancel.
    void ExpectWriteNotGated() {
        Command(main, IDM_WRITE);
        Window range = WaitForWindow("#32770", "Write");
        EXPECT_FALSE(FindBox().has_value());
        PressButton(range, "Cancel");
        WaitForWindowGone(range);
        ExpectMainWindowBack();
        EXPECT_EQ(std::string::npos, sim.ReadLog().find("CMD WT"));
    }
    // Whether File > Close Job is greyed now.
    bool CloseJobGreyed() {
        for (const MenuItem &item : Menu(main))
            if (item.id == IDM_CLOSE_JOB)
                return item.grayed;
        ADD_FAILURE() << "no Close Job in the menu";
        return false;
    }
};
} // namespace

TEST_F(JobsGui, OpenJobSelectsTheDeviceSetsTheRangeLoadsTheFileAndAWriteOfItPasses) {
    WriteJob(dir + "/boot.qvjob", JobFor(data, "fw/boot.bin"));
    StartWithAm27C512();
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    EXPECT_FALSE(CloseJobGreyed());
    // The device through Device Select's steps, the set-up exchange included.
    WaitForStatus(" AMD  Am27C256");
    EXPECT_NE(std::string::npos, sim.ReadLog().find("CMD TS23")) << sim.ReadLog();
    EXPECT_EQ("MODE:ALL", Trim(StatusTexts(main).at(1)));

    // The range dialog opens on the job's range; the chip then holds the job's file.
    Command(main, IDM_WRITE);
    Window range = WaitForWindow("#32770", "Write");
    EXPECT_EQ("00000000", Trim(Text(Child(range, "Edit", IdDeviceStart))));
    EXPECT_EQ("00003FFF", Trim(Text(Child(range, "Edit", IdDeviceEnd))));
    EXPECT_EQ("00000000", Trim(Text(Child(range, "Edit", IdBufferStart))));
    PressButton(range, "OK");
    EXPECT_EQ(0u, Answer("OK").text.find("Device(000000"));
    EXPECT_NE(std::string::npos, Answer("OK", 60s).text.find("OK\nCheck Sum:"));
    ExpectMainWindowBack();
    // The job's own range taken again leaves the job open.
    EXPECT_EQ(BootJobTitle, Refresh(main).title);
    std::string chip;
    WaitUntil(
        [&] {
            chip = ReadWholeFile(dump);
            return chip.size() == 0x8000 && chip.substr(0, 0x4000) == data;
        },
        "the chip holding the job's file");
    EXPECT_EQ(std::string(0x4000, '\xFF'), chip.substr(0x4000));
}

// Explorer opens a job with the program as "Open with" does, the file on its command line: it
// opens as Open Job opens it (the device selected, the range set, the data file loaded), not as a
// data file; the extension is told in any case, and a blank in the name is kept. A job dropped on
// the main window opens so too.
TEST_F(JobsGui, AJobNamedOnTheCommandLineOrDroppedOpensAsOpenJobOpensIt) {
    const std::string job = dir + "/line 2.QvJob";
    WriteJob(job, JobFor(data, "fw/boot.bin"));
    Start({.simulator = {"--model", "33", "--speed", "9600", "--dump", dump},
           .settings = ConnectionSettings(33),
           .arguments = {WindowsPath(job)}});
    ASSERT_FALSE(HasFatalFailure());
    WaitForTitle(BootJobTitle);
    main = WaitForMainWindow(60s);
    EXPECT_FALSE(CloseJobGreyed());
    EXPECT_EQ(" AMD  Am27C256", StatusTexts(main).at(0));
    // The job's gate stands: the image is the job's own, so Write goes on to its range dialog.
    ExpectWriteNotGated();

    Command(main, IDM_CLOSE_JOB);
    WaitForTitle(BootTitle);
    DropFiles(main, {WindowsPath(job)});
    WaitForTitle(BootJobTitle);
    main = WaitForMainWindow(60s);
    EXPECT_FALSE(CloseJobGreyed());
}

TEST_F(JobsGui, AnEditKeepsTheJobAndItsGateRefusesTheWriteUntilCloseJob) {
    const ProductionJob job = JobFor(data, "fw/boot.bin");
    WriteJob(dir + "/boot.qvjob", job);
    StartWithAm27C512();
    EXPECT_TRUE(CloseJobGreyed());
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    const std::string edited = EditImage(0x123, static_cast<uint8_t>(~data[0x123]));
    EXPECT_EQ(BootJobTitle, Refresh(main).title);
    ExpectGated(job, edited);
    EXPECT_EQ(std::string::npos, sim.ReadLog().find("CMD WT"));

    // Closed by hand: the title drops the job, and the same image goes to its range dialog.
    Command(main, IDM_CLOSE_JOB);
    WaitForTitle(BootTitle);
    EXPECT_TRUE(CloseJobGreyed());
    ExpectWriteNotGated();
}

TEST_F(JobsGui, AnotherFileOpenedEndsTheJobAndItsGate) {
    WriteJob(dir + "/boot.qvjob", JobFor(data, "fw/boot.bin"));
    WriteWholeFile(dir + "/other.bin", RandomBytes(0x4000, 6));
    StartWithAm27C512();
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    OpenBinary(dir + "/other.bin");
    WaitForTitle("Quorvel for Win32 - other.bin");
    EXPECT_TRUE(CloseJobGreyed());
    ExpectWriteNotGated();
}

TEST_F(JobsGui, FileNewEndsTheJob) {
    WriteJob(dir + "/boot.qvjob", JobFor(data, "fw/boot.bin"));
    StartWithAm27C512();
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    Command(main, IDM_NEW);
    WaitForTitle("Quorvel for Win32 - Nothing");
    EXPECT_TRUE(CloseJobGreyed());
}

TEST_F(JobsGui, DeviceSelectOfAnotherDeviceEndsTheJobAndItsGate) {
    const ProductionJob job = JobFor(data, "fw/boot.bin");
    WriteJob(dir + "/boot.qvjob", job);
    StartWithAm27C512();
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    WaitForStatus(" AMD  Am27C256");
    // An image the gate refuses, so that a Write shows whether the gate still stands.
    ExpectGated(job, EditImage(0x10, static_cast<uint8_t>(~data[0x10])));
    SelectDevice("Am27C512");
    WaitForStatus(" AMD  Am27C512");
    WaitForTitle(BootTitle);
    ExpectWriteNotGated();
}

TEST_F(JobsGui, ABlankCheckKeepsTheJobAndAnotherRangeInTheRangeDialogEndsIt) {
    WriteJob(dir + "/boot.qvjob", JobFor(data, "fw/boot.bin"));
    StartWithAm27C512();
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    // A blank check covers the whole device without a range dialog: the job's range stands.
    Command(main, IDM_BLANK_CHECK);
    EXPECT_EQ("Blank Check OK", Answer("OK", 60s).text);
    ExpectMainWindowBack();
    EXPECT_EQ(BootJobTitle, Refresh(main).title);
    // A Read of the first 256 bytes of the blank chip: another range, and an image the job's
    // gate would refuse.
    Command(main, IDM_READ);
    Window range = WaitForWindow("#32770", "Read");
    SetText(Child(range, "Edit", IdDeviceEnd), "FF");
    PressButton(range, "OK");
    EXPECT_EQ(0u, Answer("OK").text.find("Device(000000"));
    EXPECT_NE(std::string::npos, Answer("OK", 60s).text.find("Check Sum:"));
    ExpectMainWindowBack();
    WaitForTitle(BootTitle);
    ExpectWriteNotGated();
}

TEST_F(JobsGui, AJobForAnotherModelOrWithoutItsOwnLogIsRefusedWithOneBoxAndChangesNothing) {
    WriteJob(dir + "/q22.qvjob", JobFor(data, "fw/boot.bin", 22));
    ProductionJob numbered = JobFor(data, "fw/boot.bin");
    numbered.serial = SerialRule{};
    numbered.serial->address = 0x3FF0;
    WriteJob(dir + "/numbered.qvjob", numbered);
    // A job that records another log than the one beside it.
    ProductionJob foreign = numbered;
    foreign.logId = "0123456789abcdef0123456789abcdef";
    WriteJob(dir + "/foreign.qvjob", foreign);
    ASSERT_EQ(0, Qvprog("job new-log " + dir + "/numbered.qvjob").code);
    ASSERT_EQ(0,
              std::system(("mv '" + dir + "/numbered.qvlog' '" + dir + "/foreign.qvlog'").c_str()));
    StartWithAm27C512();
    const struct {
        const char *job, *says;
    } cases[] = {
        {"q22.qvjob",
         "This job is for the Quorvel-22, and the programmer connected is a Quorvel-33.\n"
         "The job is not open."},
        // The job's log is gone: a new one would hand out its numbers again.
        {"numbered.qvjob", "missing; the job expects log "},
        {"foreign.qvjob", "production log "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.job);
        const std::string before = sim.ReadLog();
        Choose(IDM_OPEN_JOB, "Open Job", dir + "/" + c.job);
        MessageBoxContent box = Answer("OK");
        if (std::string(c.job) == "q22.qvjob") {
            EXPECT_EQ(c.says, box.text);
        } else {
            EXPECT_NE(std::string::npos, box.text.find(c.says)) << box.text;
            EXPECT_NE(std::string::npos, box.text.find("\nThe job is not open.")) << box.text;
        }
        EXPECT_EQ("warning", box.icon);
        ExpectMainWindowBack();
        EXPECT_EQ(NoJobTitle, Refresh(main).title);
        EXPECT_EQ(" AMD   Am27C512", StatusTexts(main).at(0));
        EXPECT_EQ(before, sim.ReadLog()) << "the programmer was spoken to";
    }
}

TEST_F(JobsGui, SaveJobWritesTheSelectionAndTheFileAndTheJobOpensAgain) {
    StartWithAm27C512();
    // Save Job needs a data file first.
    Command(main, IDM_SAVE_JOB);
    EXPECT_EQ(0u, Answer("OK").text.find("Open a data file before saving a job"));
    OpenBinary(dir + "/fw/boot.bin");
    Choose(IDM_SAVE_JOB, "Save Job", dir + "/line.qvjob");
    ExpectMainWindowBack();
    std::string text;
    WaitUntil([&] { return !(text = ReadWholeFile(dir + "/line.qvjob")).empty(); },
              "the job written");
    JobRead read = ReadJobText(text, "line.qvjob");
    ASSERT_TRUE(read.errors.empty()) << text;
    const ProductionJob &job = read.job;
    EXPECT_EQ("line", job.name);
    EXPECT_EQ(33, job.model);
    EXPECT_EQ("AMD", job.maker);
    EXPECT_EQ("Am27C512", job.device);
    EXPECT_EQ(0u, job.deviceStart);
    EXPECT_EQ(0xFFFFu, job.deviceEnd);
    EXPECT_EQ(0u, job.bufferStart);
    EXPECT_EQ("fw/boot.bin", job.dataFile);
    EXPECT_EQ(4, job.format);
    EXPECT_EQ(0u, job.offset);
    // The image over the device's range: the file, then the erased image.
    std::string image = data + std::string(0xC000, '\xFF');
    ImageChecksums sums = ChecksumRange(reinterpret_cast<const uint8_t *>(image.data()), 0, 0xFFFF);
    EXPECT_EQ(sums.crc32, job.crc32);
    EXPECT_EQ(DigestText(sums.sha256), job.sha256);
    EXPECT_TRUE(job.steps.verify);
    EXPECT_FALSE(job.steps.erase);

    // Another device in between; opening the job brings its own back.
    WriteJob(dir + "/boot.qvjob", JobFor(data, "fw/boot.bin"));
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    WaitForStatus(" AMD  Am27C256");
    OpenJob(dir + "/line.qvjob", "Quorvel for Win32 - boot.bin  (Job: line)");
    WaitForStatus(" AMD  Am27C512");
}

// A 16-bit device's job sets up its device in the job's byte order; the option dialog's other
// order departs from the job.
TEST_F(JobsGui, AWordDeviceJobSetsItsByteOrderAndTheOtherOrderEndsIt) {
    ProductionJob job = JobFor(data, "fw/boot.bin");
    job.maker = "HITACHI";
    job.device = "HN27C4096";
    job.deviceEnd = 0x1FFF; // words: the image's first 16 KiB
    job.byteOrder = 1;
    WriteJob(dir + "/boot.qvjob", job);
    StartWithAm27C512();
    OpenJob(dir + "/boot.qvjob", BootJobTitle);
    WaitForStatus(" HITACHI  HN27C4096");
    const std::string opened = sim.ReadLog();
    const std::size_t setup = opened.rfind("CMD TSA3");
    ASSERT_NE(std::string::npos, setup) << opened;
    EXPECT_NE(std::string::npos, opened.find("CMD TW1\n", setup)) << opened;

    Command(main, IDM_OPTION);
    Window options = WaitForWindow("#32770", "");
    Click(Child(options, "Button", IDC_OPTION_EVENLOW));
    PressButton(options, "OK");
    WaitForWindowGone(options);
    WaitForTitle(BootTitle);
    EXPECT_NE(std::string::npos, sim.ReadLog().find("CMD TW0\n", opened.size())) << sim.ReadLog();
}

// A chip whose program step fails spoils its number: one warning box, the count of failed chips,
// and the log's record of the failed step, as qvprog's run leaves them.
TEST_F(JobsGui, AChipThatFailsSpoilsItsNumberAndIsCountedFailed) {
    const std::string eeprom = RandomBytes(0x2000, 11);
    WriteWholeFile(dir + "/fw/ee.bin", eeprom);
    const std::string job = dir + "/ee.qvjob";
    Outcome made = Qvprog("job new " + job + " --model 33 -d MBM28C64 --file " + dir +
                          "/fw/ee.bin --format bin --erase --serial-at 1FF0 --serial-length 6 "
                          "--serial-encoding decimal --serial-prefix SN --serial-first 7");
    ASSERT_EQ(0, made.code) << made.out << made.err;
    Start({.simulator = {"--model", "33", "--speed", "9600", "--device", "31,AMD,Am27C512",
                         "--dump", dump, "--error", "PG=12,00100,5A,00@1"},
           .settings = ConnectionSettings(33) + "[UserSelectDevice]\r\n"});
    ASSERT_FALSE(HasFatalFailure());
    WaitForStatus(" AMD   Am27C512");
    const std::string head = "Quorvel for Win32 - ee.bin  (Job: ee)  ";
    OpenJob(job, head + "next 7, good 0, failed 0");
    Command(main, IDM_NEXT_CHIP);
    MessageBoxContent box = Answer("OK", 120s);
    EXPECT_EQ(0u, box.text.find("The chip failed")) << box.text;
    EXPECT_NE(std::string::npos, box.text.find("Serial number 7 is spoiled.")) << box.text;
    EXPECT_NE(std::string::npos, box.text.find("erase=ok program=failed")) << box.text;
    EXPECT_EQ("warning", box.icon);
    ExpectMainWindowBack();
    WaitForTitle(head + "next 8, good 0, failed 1, yield 0.0%");
    Outcome csv = Qvprog("log " + job + " --csv");
    EXPECT_EQ(0, csv.code) << csv.err;
    EXPECT_NE(std::string::npos, csv.out.find("erase=ok program=failed")) << csv.out;
    Outcome report = Qvprog("log " + job);
    EXPECT_NE(std::string::npos, report.out.find("spoiled")) << report.out;
}

// The program as a production station: a job made with its log by qvprog, three chips programmed
// by Next Chip, each holding the next number; the window's counts and qvprog's report of the log
// agree, and the image the user loaded keeps no number.
TEST_F(JobsGui, NextChipProgramsChipAfterChipWithTheLogsNumbersAsQvprogRunGivesThem) {
    const std::string eeprom = RandomBytes(0x2000, 9);
    WriteWholeFile(dir + "/fw/ee.bin", eeprom);
    const std::string job = dir + "/ee.qvjob";
    Outcome made = Qvprog("job new " + job + " --model 33 -d MBM28C64 --file " + dir +
                          "/fw/ee.bin --format bin --erase --serial-at 1FF0 --serial-length 6 "
                          "--serial-encoding decimal --serial-prefix SN --serial-first 41");
    ASSERT_EQ(0, made.code) << made.out << made.err;
    StartWithAm27C512();
    const std::string head = "Quorvel for Win32 - ee.bin  (Job: ee)  ";
    OpenJob(job, head + "next 41, good 0, failed 0");
    ASSERT_EQ(head + "next 41, good 0, failed 0", Refresh(main).title);
    for (unsigned n : {41u, 42u, 43u}) {
        SCOPED_TRACE(n);
        if (n < 43) {
            Command(main, IDM_NEXT_CHIP);
        } else {
            // F5 as it arrives in the program's queue: the message loop turns it into the command.
            const unsigned WM_KEYDOWN_ = 0x0100, WM_KEYUP_ = 0x0101;
            const int VK_F5_ = 0x74;
            PostMessageTo(main, WM_KEYDOWN_, VK_F5_, 1);
            PostMessageTo(main, WM_KEYUP_, VK_F5_, 0xC0000001LL);
        }
        MessageBoxContent box = Answer("OK", 120s);
        EXPECT_EQ(0u, box.text.find("Chip " + std::to_string(n) + " is programmed and verified."))
            << box.text;
        EXPECT_EQ("information", box.icon);
        ExpectMainWindowBack();
        const unsigned good = n - 40;
        WaitForTitle(head + "next " + std::to_string(n + 1) + ", good " + std::to_string(good) +
                     ", failed 0, yield 100.0%");
        // The chip holds the job's data with its own number in place.
        std::string want = eeprom;
        want.replace(0x1FF0, 6, "SN00" + std::to_string(n));
        WaitUntil([&] { return ReadWholeFile(dump).substr(0, 0x2000) == want; },
                  "the chip holding SN00" + std::to_string(n));
    }
    // The image keeps no number: the job's gate still passes it, so Write is not gated.
    Command(main, IDM_WRITE);
    Window range = WaitForWindow("#32770", "Write");
    EXPECT_FALSE(FindBox().has_value());
    PressButton(range, "Cancel");
    WaitForWindowGone(range);
    ExpectMainWindowBack();
    // qvprog reports the three chips from the same log, each number used once.
    Outcome report = Qvprog("log " + job);
    ASSERT_EQ(0, report.code) << report.out << report.err;
    for (unsigned n : {41u, 42u, 43u})
        EXPECT_NE(std::string::npos, report.out.find(std::to_string(n))) << report.out;
    Outcome serials = Qvprog("log " + job + " --csv");
    EXPECT_EQ(0, serials.code) << serials.err;
    std::size_t chips = 0;
    for (std::size_t at = serials.out.find("erase=ok program=ok"); at != std::string::npos;
         at = serials.out.find("erase=ok program=ok", at + 1))
        ++chips;
    EXPECT_EQ(3u, chips) << serials.out;
}

namespace {
// A job's ReadBack step, as the program applies it to a Write of the job.
class JobReadBackGui : public JobsGui {
protected:
    void WriteTheJob(bool readBack) {
        ProductionJob job = JobFor(data, "fw/boot.bin");
        job.steps.readBack = readBack;
        WriteJob(dir + "/boot.qvjob", job);
        StartWithAm27C512();
        if (HasFatalFailure())
            return;
        OpenJob(dir + "/boot.qvjob", BootJobTitle);
        WaitForStatus(" AMD  Am27C256");
        const std::size_t before = sim.ReadLog().size();
        Command(main, IDM_WRITE);
        Window range = WaitForWindow("#32770", "Write");
        PressButton(range, "OK");
        EXPECT_EQ(0u, Answer("OK").text.find("Device(000000"));
        const std::string box = Answer("OK", 60s).text;
        EXPECT_NE(std::string::npos, box.find("OK\nCheck Sum:")) << box;
        ExpectMainWindowBack();
        // The chip read over the line after the write, as qvprog's run reads it.
        const std::string wire = sim.ReadLog().substr(before);
        const std::size_t write = wire.find("CMD WT");
        ASSERT_NE(std::string::npos, write) << wire;
        EXPECT_EQ(readBack, wire.find("CMD RD", write) != std::string::npos) << wire;
        EXPECT_EQ(readBack, box.find("Read back: the chip holds the image.") != std::string::npos)
            << box;
    }
};
} // namespace

TEST_F(JobReadBackGui, AJobThatReadsBackReadsTheChipAfterItsWrite) {
    WriteTheJob(true);
}

TEST_F(JobReadBackGui, AJobWithoutTheStepLeavesTheChipUnread) {
    WriteTheJob(false);
}
