// The program's production job apart from its windows: what a job file turns into for the device,
// range and load steps, the job Save Job writes from the selection, and the gate before a write.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/job_session.h"
#include "app/production_station.h"
#include "buffer/checksums.h"
#include "devices/device_catalogue.h"
#include "files/transfer_state.h"
#include "jobs/job_texts.h"
#include "platform/data_file.h"

namespace {
// The program splits paths as Windows does; natively the same logic splits them as this platform
// does, so the job's folder is written in the platform's own form.
const bool WindowsPaths = std::strchr(PathSeparators, '\\') != nullptr;
const std::string Folder = WindowsPaths ? "Z:\\line\\" : "/line/";
const FileExists AllExist = [](const std::string &) { return true; };

// A job as qvprog writes it, with the fields a case changes.
ProductionJob Job(const std::string &device, const std::string &maker = "") {
    ProductionJob j;
    j.name = "boot";
    j.model = 33;
    j.maker = maker;
    j.device = device;
    j.deviceStart = 0x10;
    j.deviceEnd = 0x7FFF;
    j.bufferStart = 0x100;
    j.dataFile = "fw/boot.hex";
    j.format = FormatIntelHex;
    j.offset = 0x2000;
    j.crc32 = 0x12345678;
    return j;
}

// The entry the selection dialog would show at the plan's positions.
DeviceEntryParts EntryAt(int model, const JobOpenPlan &plan) {
    std::vector<std::string> cell =
        CellEntries(CatalogueForModel(model), plan.makerIndex, plan.sizeIndex);
    EXPECT_LT(plan.deviceIndex, static_cast<int>(cell.size()));
    return SplitDeviceEntry(cell.at(static_cast<std::size_t>(plan.deviceIndex)));
}

class JobSession : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentJob.reset();
        OperationRange = {};
    }
    void TearDown() override { CurrentJob.reset(); }
};
} // namespace

TEST_F(JobSession, OpeningPlansTheDialogsStepsFromTheJob) {
    const struct {
        ProductionJob job;
        const char *makerTrimmed; // as the catalogue's maker list shows it, trimmed
    } cases[] = {
        {Job("Am27C256"), "AMD"},
        {Job("am27c256", "amd"), "AMD"},
        {Job("HN58C256"), "HITACHI"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.job.device);
        JobOpenPlan plan;
        std::string error;
        ASSERT_TRUE(PlanJobOpen(Folder + "boot.qvjob", WriteJobText(c.job), AllExist, plan, error))
            << error;
        DeviceEntryParts entry = EntryAt(33, plan);
        std::string name = entry.name, wanted = c.job.device;
        for (std::string *s : {&name, &wanted})
            for (char &ch : *s)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(name, wanted);
        std::string maker =
            CatalogueMakers(CatalogueForModel(33)).at(static_cast<std::size_t>(plan.makerIndex));
        EXPECT_NE(std::string::npos, maker.find(c.makerTrimmed)) << maker;
        // The fields as the range dialog reads them, and the range it works out.
        EXPECT_EQ(plan.rangeEntry.deviceStart, "10");
        EXPECT_EQ(plan.rangeEntry.deviceEnd, "7FFF");
        EXPECT_EQ(plan.rangeEntry.bufferStart, "100");
        EXPECT_EQ(plan.rangeEntry.checkedMode, 0);
        EXPECT_EQ(plan.opened.range.bufferStart, 0x100u);
        EXPECT_EQ(plan.opened.range.bufferEnd, 0x100u + 0x7FFF - 0x10);
        // The data file from the job's Windows folder, with the job's format and offset.
        EXPECT_EQ(plan.dataPath, Folder + "fw/boot.hex");
        EXPECT_EQ(plan.format, FormatIntelHex);
        EXPECT_EQ(plan.offset, 0x2000u);
        EXPECT_EQ(plan.opened.path, Folder + "boot.qvjob");
    }
}

TEST_F(JobSession, ADataFileNamedFromTheRootOrADriveIsTakenAsItStands) {
    const struct {
        const char *file, *expected;
    } cases[] = {
        {"C:\\fw\\boot.hex", "C:\\fw\\boot.hex"},
        {"\\\\server\\fw\\boot.hex", "\\\\server\\fw\\boot.hex"},
        {"/srv/fw/boot.hex", "/srv/fw/boot.hex"},
        {"boot.hex", WindowsPaths ? "Z:\\line\\boot.hex" : "/line/boot.hex"},
    };
    for (const auto &c : cases) {
        // A drive or a share names a file from its root on Windows only.
        if (!WindowsPaths && c.file[0] != '/' && std::strcmp(c.file, "boot.hex") != 0)
            continue;
        ProductionJob job = Job("Am27C256");
        job.dataFile = c.file;
        EXPECT_EQ(JobDataPath(Folder + "boot.qvjob", job), c.expected);
    }
}

TEST_F(JobSession, AJobThatCannotBeOpenedIsOneBoxNamingEveryFault) {
    ProductionJob range = Job("Am27C256");
    range.deviceEnd = 0x5; // below its start
    ProductionJob device = Job("NoSuchChip");
    ProductionJob none = Job("");
    const struct {
        std::string text;
        FileExists exists;
        std::vector<std::string> says;
    } cases[] = {
        {WriteJobText(range), AllExist, {"Line ", "fails the range checks"}},
        {WriteJobText(device), AllExist, {"NoSuchChip"}},
        {WriteJobText(Job("Am27C256")),
         [](const std::string &) { return false; },
         {"fw/boot.hex", "does not exist"}},
        {WriteJobText(none), AllExist, {"Name="}},
        {"[Job]\nName=x\nNonsense\n", AllExist, {"Line 3"}},
    };
    for (const auto &c : cases) {
        JobOpenPlan plan;
        std::string error;
        EXPECT_FALSE(PlanJobOpen(Folder + "boot.qvjob", c.text, c.exists, plan, error));
        EXPECT_EQ(0u, error.find("The job boot.qvjob cannot be opened:\n")) << error;
        for (const std::string &part : c.says)
            EXPECT_NE(std::string::npos, error.find(part)) << error;
    }
}

TEST_F(JobSession, TheTitleNamesTheOpenJobAndIsAsBeforeWithoutOne) {
    EXPECT_EQ(TitleWithJob("Quorvel for Win32 - Nothing"), "Quorvel for Win32 - Nothing");
    CurrentJob = OpenedJob{"Z:\\a.qvjob", Job("Am27C256"), {}, " AMD", "Am27C256"};
    EXPECT_EQ(TitleWithJob("Quorvel for Win32 - boot.hex"),
              "Quorvel for Win32 - boot.hex  (Job: boot)");
}

TEST_F(JobSession, ModelMismatchSaysBothModels) {
    EXPECT_EQ(JobModelMismatchText(22, 33), "This job is for the Quorvel-22, and the programmer "
                                            "connected is a Quorvel-33.\nThe job is not open.");
    EXPECT_NE(std::string::npos, JobModelMismatchText(11, 0).find("not known yet"));
}

TEST_F(JobSession, DataFileIsNamedFromTheJobsFolderOnlyWhenBelowIt) {
    const struct {
        const char *job, *data, *expected;
    } cases[] = {
        {"Z:\\line\\boot.qvjob", "Z:\\line\\boot.hex", "boot.hex"},
        {"Z:\\line\\boot.qvjob", "Z:\\line\\fw\\v2\\boot.hex", "fw/v2/boot.hex"},
        {"Z:\\Line\\boot.qvjob", "z:\\line\\boot.hex", "boot.hex"},
        {"Z:\\line\\boot.qvjob", "Z:\\line2\\boot.hex", "Z:\\line2\\boot.hex"},
        {"Z:\\line\\jobs\\boot.qvjob", "Z:\\line\\boot.hex", "Z:\\line\\boot.hex"},
        {"Z:\\line\\boot.qvjob", "C:\\line\\boot.hex", "C:\\line\\boot.hex"},
        {"/line/boot.qvjob", "/line/fw/boot.hex", "fw/boot.hex"},
        {"boot.qvjob", "Z:\\boot.hex", "Z:\\boot.hex"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JobDataFileEntry(c.job, c.data), c.expected) << c.job << " " << c.data;
    EXPECT_EQ(JobNameFromPath("Z:\\line\\boot-v2.qvjob"), "boot-v2");
    EXPECT_EQ(JobNameFromPath("/line/v1.2/boot"), "boot");
}

namespace {
SaveJobFacts Facts() {
    SaveJobFacts f;
    f.model = 33;
    f.selected = 1;
    f.makerName = " AMD";
    f.deviceName = "Am27C256";
    f.deviceType = "EP";
    f.range.DeviceStart = 0;
    f.range.DeviceEnd = 0x7FFF;
    f.range.BufferStart = 0x1000;
    f.range.RangeMode = 0;
    f.dataPath = "Z:\\line\\fw\\boot.s";
    f.dataTitle = "boot.s";
    f.format = FormatMotorolaS;
    f.offset = 0x8000;
    return f;
}
} // namespace

TEST_F(JobSession, SaveJobNeedsADeviceAFileAndAnImageAsTheFileGivesIt) {
    SaveJobFacts noDevice = Facts(), noModel = Facts(), noFile = Facts(), edited = Facts();
    noDevice.selected = 0;
    noModel.model = 0;
    noFile.dataPath.clear();
    edited.unsavedChanges = 1;
    const struct {
        SaveJobFacts facts;
        const char *says;
    } cases[] = {
        {noDevice, "Select a device"},
        {noModel, "Select a device"},
        {noFile, "Open a data file"},
        {edited, "The image is not as boot.s gives it"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(CheckSaveJobFacts(c.facts, error));
        EXPECT_EQ(0u, error.find(c.says)) << error;
    }
    std::string error;
    EXPECT_TRUE(CheckSaveJobFacts(Facts(), error)) << error;
}

TEST_F(JobSession, ASavedJobOpensToTheSameSelectionAndItsGatePassesOnlyTheSameImage) {
    std::vector<uint8_t> image(0x20000, 0xFF);
    for (std::size_t i = 0x1000; i < 0x9000; ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    ProductionJob saved;
    std::string error;
    ASSERT_TRUE(MakeJobToSave(Facts(), "Z:\\line\\boot.qvjob", image.data(), saved, error))
        << error;
    EXPECT_EQ(saved.name, "boot");
    EXPECT_EQ(saved.maker, "AMD");
    EXPECT_EQ(saved.dataFile, "fw/boot.s");
    // An EPROM is programmed and verified; an EEPROM or flash chip is erased first.
    EXPECT_FALSE(saved.steps.erase);
    EXPECT_EQ(saved.steps.write, JobWrite::Program);
    EXPECT_TRUE(saved.steps.verify);
    EXPECT_FALSE(saved.steps.blankCheck);
    ImageChecksums sums = ChecksumRange(image.data(), 0x1000, 0x8FFF);
    EXPECT_EQ(saved.crc32, sums.crc32);
    EXPECT_EQ(saved.sha256, DigestText(sums.sha256));
    EXPECT_EQ(saved.sum16, sums.sum16);

    JobOpenPlan plan;
    ASSERT_TRUE(PlanJobOpen(Folder + "boot.qvjob", WriteJobText(saved), AllExist, plan, error))
        << error;
    EXPECT_EQ(plan.dataPath, Folder + "fw/boot.s");
    EXPECT_EQ(plan.format, FormatMotorolaS);
    EXPECT_EQ(plan.offset, 0x8000u);
    EXPECT_EQ(EntryAt(33, plan).name, "Am27C256");
    EXPECT_EQ(plan.rangeEntry.deviceEnd, "7FFF");
    EXPECT_EQ(plan.rangeEntry.bufferStart, "1000");

    // Write and Program are not gated without a job; with it, only the same bytes pass.
    EXPECT_EQ(JobGateRefusal(image.data()), "");
    CurrentJob = plan.opened;
    EXPECT_EQ(JobGateRefusal(image.data()), "");
    image[0x8FFF] ^= 1;
    std::string refusal = JobGateRefusal(image.data());
    EXPECT_EQ(0u, refusal.find("CRC-32 of the image 1000-8FFF is ")) << refusal;
    EXPECT_NE(std::string::npos, refusal.find("; the job expects " + Crc32Text(sums.crc32)));
    EXPECT_NE(std::string::npos, refusal.find("SHA-256 of the image 1000-8FFF"));
    EXPECT_NE(std::string::npos, refusal.find(GateNothingWrittenText));
    // A byte outside the range is not the job's business.
    image[0x8FFF] ^= 1;
    image[0x9000] ^= 1;
    EXPECT_EQ(JobGateRefusal(image.data()), "");
}

TEST_F(JobSession, AnEepromJobErasesFirstAndARangeThatFailsSavesNothing) {
    SaveJobFacts eeprom = Facts();
    eeprom.makerName = " HITACHI";
    eeprom.deviceName = "HN58C256";
    eeprom.deviceType = "EE";
    std::vector<uint8_t> image(0x20000, 0xFF);
    ProductionJob job;
    std::string error;
    ASSERT_TRUE(MakeJobToSave(eeprom, "Z:\\boot.qvjob", image.data(), job, error)) << error;
    EXPECT_TRUE(job.steps.erase);

    SaveJobFacts backwards = Facts();
    backwards.range.DeviceStart = 0x100;
    backwards.range.DeviceEnd = 0x10;
    EXPECT_FALSE(MakeJobToSave(backwards, "Z:\\boot.qvjob", image.data(), job, error));
    EXPECT_EQ(0u, error.find("No job was saved:\n")) << error;
    EXPECT_NE(std::string::npos, error.find("fails the range checks")) << error;
}

// After a Blank Check the device end is the whole device until the next range dialog puts the
// user's end back: a job saved then keeps the user's end.
TEST_F(JobSession, AJobSavedAfterABlankCheckKeepsTheUsersEnd) {
    SaveJobFacts afterCheck = Facts();
    afterCheck.range.UserEnd = 0x0FFF;
    afterCheck.range.UserEndSet = 1;
    std::vector<uint8_t> image(0x20000, 0xFF);
    ProductionJob job;
    std::string error;
    ASSERT_TRUE(MakeJobToSave(afterCheck, "Z:\\boot.qvjob", image.data(), job, error)) << error;
    EXPECT_EQ(job.deviceEnd, 0x0FFFu);
}

TEST_F(JobSession, AJobThatNumbersItsChipsPlansAsAnyOtherAndNeedsItsLog) {
    ProductionJob numbered = Job("Am27C256");
    numbered.serial = SerialRule{};
    numbered.serial->address = 0x7FF0;
    JobOpenPlan plan;
    std::string error;
    EXPECT_TRUE(PlanJobOpen(Folder + "boot.qvjob", WriteJobText(numbered), AllExist, plan, error))
        << error;
    EXPECT_TRUE(plan.opened.job.serial.has_value());
    EXPECT_TRUE(JobNeedsItsLog(plan.opened.job));
    // A job without numbers opens without a log unless it records one as its own.
    ProductionJob plain = Job("Am27C256");
    EXPECT_FALSE(JobNeedsItsLog(plain));
    plain.logId = "0123456789abcdef";
    EXPECT_TRUE(JobNeedsItsLog(plain));
}

TEST_F(JobSession, AnOpenJobStandsWhileItsModelDeviceRangeAndModeAreSelected) {
    ProductionJob job = Job("Am27C256");
    job.deviceEnd = 0x3FFF; // half the device
    job.rangeMode = 1;
    JobOpenPlan plan;
    std::string error;
    ASSERT_TRUE(PlanJobOpen(Folder + "boot.qvjob", WriteJobText(job), AllExist, plan, error))
        << error;
    const OpenedJob &opened = plan.opened;
    EXPECT_EQ(opened.makerName, " AMD");
    EXPECT_EQ(opened.deviceName, "Am27C256");

    // The program as opening the job leaves it.
    SaveJobFacts asOpened;
    asOpened.model = 33;
    asOpened.selected = 1;
    asOpened.makerName = " AMD";
    asOpened.deviceName = "Am27C256";
    asOpened.deviceType = "EP";
    asOpened.deviceCode = 0x23;
    asOpened.range.DeviceStart = 0x10;
    asOpened.range.DeviceEnd = 0x3FFF;
    asOpened.range.BufferStart = 0x100;
    asOpened.range.BufferEnd = opened.range.bufferEnd;
    asOpened.range.RangeMode = 1;
    // Typed over the device's whole end, the job's end is the user's own.
    asOpened.range.UserEnd = 0x3FFF;
    asOpened.range.UserEndSet = 1;
    asOpened.dataPath = plan.dataPath;
    asOpened.dataTitle = "boot.hex";
    EXPECT_TRUE(JobStillStands(opened, asOpened));

    const struct {
        const char *what;
        void (*change)(SaveJobFacts &);
        bool stands;
    } cases[] = {
        // What the gate is there for, and what does not change what a Write does.
        {"an edited image", [](SaveJobFacts &f) { f.unsavedChanges = 1; }, true},
        {"the image saved elsewhere",
         [](SaveJobFacts &f) {
             f.dataPath = "Z:\\elsewhere.hex";
             f.dataTitle = "elsewhere.hex";
         },
         true},
        {"the user's end forgotten", [](SaveJobFacts &f) { f.range.UserEndSet = 0; }, true},
        // A blank check sets the device up again, which makes the whole device the range; the
        // next range dialog still opens on the job's end.
        {"a blank check's set-up", [](SaveJobFacts &f) { f.range.DeviceEnd = 0x7FFF; }, true},
        // Departures.
        {"another device", [](SaveJobFacts &f) { f.deviceName = "Am27C512"; }, false},
        {"the same name from another maker", [](SaveJobFacts &f) { f.makerName = " ATMEL"; },
         false},
        {"no device selected", [](SaveJobFacts &f) { f.selected = 0; }, false},
        {"another model connected", [](SaveJobFacts &f) { f.model = 22; }, false},
        {"another device start", [](SaveJobFacts &f) { f.range.DeviceStart = 0; }, false},
        {"another device end",
         [](SaveJobFacts &f) {
             f.range.DeviceEnd = 0x3FFE;
             f.range.UserEnd = 0x3FFE;
         },
         false},
        // Device Select of the same device forgets the user's end: the whole device again.
        {"the same device selected again",
         [](SaveJobFacts &f) {
             f.range.UserEndSet = 0;
             f.range.DeviceEnd = 0x7FFF;
         },
         false},
        {"a banked device's whole end",
         [](SaveJobFacts &f) {
             f.deviceCode = 0xB0;
             f.range.UserEndSet = 0;
         },
         false},
        {"another buffer start", [](SaveJobFacts &f) { f.range.BufferStart = 0; }, false},
        {"another mode", [](SaveJobFacts &f) { f.range.RangeMode = 0; }, false},
        // The option dialog's byte order means nothing to a device that takes bytes.
        {"the other byte order on a byte device", [](SaveJobFacts &f) { f.wordByteOrder = 1; },
         true},
    };
    for (const auto &c : cases) {
        SaveJobFacts now = asOpened;
        c.change(now);
        EXPECT_EQ(JobStillStands(opened, now), c.stands) << c.what;
    }
}

// A 16-bit device's chips get the byte order the job was saved with, in the program and in
// qvprog alike; the option dialog's other order departs from the job.
TEST_F(JobSession, AWordDeviceJobKeepsTheByteOrderItWasSavedWith) {
    JobDevice device;
    std::string error;
    ASSERT_TRUE(FindJobDevice(33, "", "MBM29F200B", device, error)) << error;
    ASSERT_EQ(device.wordDevice, 1);
    SaveJobFacts words = Facts();
    words.makerName = device.maker;
    words.deviceName = device.name;
    words.deviceType = device.type;
    words.deviceCode = device.code;
    words.wordDevice = 1;
    words.wordByteOrder = 1;
    words.range.DeviceEnd = 0xFF;
    words.range.BufferStart = 0;
    std::vector<uint8_t> image(0x20000, 0xFF);
    ProductionJob saved;
    ASSERT_TRUE(MakeJobToSave(words, "Z:\\line\\w.qvjob", image.data(), saved, error)) << error;
    EXPECT_EQ(saved.byteOrder, 1);
    EXPECT_NE(std::string::npos, WriteJobText(saved).find("\nByteOrder=evenhigh\n"));
    ProductionJob bytes;
    ASSERT_TRUE(MakeJobToSave(Facts(), "Z:\\line\\b.qvjob", image.data(), bytes, error)) << error;
    EXPECT_FALSE(bytes.byteOrder.has_value());

    JobOpenPlan plan;
    ASSERT_TRUE(PlanJobOpen(Folder + "w.qvjob", WriteJobText(saved), AllExist, plan, error))
        << error;
    EXPECT_EQ(plan.opened.job.byteOrder, 1);
    SaveJobFacts asOpened = words;
    asOpened.range.BufferEnd = plan.opened.range.bufferEnd;
    EXPECT_TRUE(JobStillStands(plan.opened, asOpened));
    asOpened.wordByteOrder = 0;
    EXPECT_FALSE(JobStillStands(plan.opened, asOpened));
    // A job written before jobs named the order ran EVENLOW.
    plan.opened.job.byteOrder.reset();
    EXPECT_TRUE(JobStillStands(plan.opened, asOpened));
}
