// The load and save core on real files: opening checks and messages, the format guess, round
// trips through every format, and a save that fails midway leaving the old file as it was.
#include "file_test_support.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/file_messages.h"
#include "files/file_transfer.h"
#include "files/left_out.h"

namespace {
// Drives saves and loads through real paths in a folder of the test's own, with the range, offset
// and buffer start passed in the shared transfer settings. A save is checked by the file it
// leaves, by the absence of its temporary file and by the recorded boxes; a load by the image and
// its report. The later tests need no files: they call the range check, the unsaved-changes rule
// and the left-out advice with plain values.
class LoadSave : public FileTest {
protected:
    // Has no trailing slash, so tests append "/name".
    std::string dir;
    // The base must run first: it points ImageBuffer at the test memory and installs the recording
    // interface. The folder is named after the running test and recreated, so files from an
    // earlier run cannot affect it.
    void SetUp() override {
        FileTest::SetUp();
        dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // True for folders as well as files; a stat that fails for whatever reason counts as absent.
    static bool Exists(const std::string &path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0;
    }
};

// Boxes accumulate through the test, so the second failure is read at index 1. A file that cannot
// be read and an empty one give different texts, and the empty one names the full path.
TEST_F(LoadSave, MissingAndEmptyFiles) {
    LoadReport report;
    EXPECT_EQ(LoadDataFile(nullptr, dir + "/none.hex", 0, report), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Can't Read A Fill.");
    EXPECT_EQ(ui.Boxes()[0].caption, "Quorvel for Win32");
    EXPECT_EQ(ui.Boxes()[0].style, MbOk | MbIconWarning);

    WriteWholeFile(dir + "/empty.hex", "");
    EXPECT_EQ(LoadDataFile(nullptr, dir + "/empty.hex", 0, report), 0);
    ASSERT_EQ(ui.Boxes().size(), 2u);
    EXPECT_EQ(ui.Boxes()[1].text, "Fill" + dir + "/empty.hexIs 0Byte.");

    EXPECT_EQ(LoadDataFile(nullptr, dir, 0, report), 0); // a folder is no data file
    EXPECT_EQ(ui.Boxes().back().text, "Can't Read A Fill.");
}

// The guess is case-sensitive: a lower-case s falls to binary, as does a zero byte. The explicit
// length 2 is needed because a plain literal would end at its first zero.
TEST_F(LoadSave, OpenGuessesTheFormatFromTheFirstByte) {
    const std::pair<std::string, int> cases[] = {{":00000001FF\r\n", FormatIntelHex},
                                                 {"S9030000FC\r\n", FormatMotorolaS},
                                                 {"/00000000\r\n", FormatTektronix},
                                                 {"s9030000FC\r\n", FormatBinary},
                                                 {std::string("\x00\x01", 2), FormatBinary}};
    for (const auto &[text, format] : cases) {
        WriteWholeFile(dir + "/f", text);
        DataFileHandle file = nullptr;
        uint32_t size = 0;
        int guessed = 0;
        ASSERT_EQ(OpenLoadFile(nullptr, dir + "/f", dir + "/f", file, size, guessed), 1);
        EXPECT_EQ(guessed, format) << text;
        EXPECT_EQ(size, text.size());
        // The file is back at its start for the reader.
        char first = 0;
        // Guessing has to look at the first byte, so reading it again here proves that the
        // position was put back.
        EXPECT_EQ(ReadDataFile(file, &first, 1), 1);
        EXPECT_EQ(first, text[0]);
        CloseDataFile(file);
    }
}

// The range 0x1F00 to 0x121FF crosses 64 KiB. With offset 0x30000 its record formats start at file
// address 0x31F00, and loading with the same offset and buffer start 0 brings them back to 0x1F00.
TEST_F(LoadSave, RoundTripEveryFormatWithOffset) {
    uint32_t seed = 99;
    for (uint32_t a = 0x1F00; a < 0x12200; ++a) {
        // The fixed seed makes a failure repeatable. The top byte is used because the low bits of
        // such a generator repeat after short periods.
        seed = seed * 1664525 + 1013904223;
        ImageBuffer[a] = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> saved(ImageBuffer + 0x1F00, ImageBuffer + 0x12200);
    for (const FileFormatEntry &entry : FileFormats) {
        int format = entry.id;
        SCOPED_TRACE(format);
        // The offset applies to Intel HEX and Motorola S; the other two ignore it.
        uint32_t offset = format <= 2 ? 0x30000 : 0;
        std::string path = dir + "/round." + std::to_string(format);
        // The previous round erased and reloaded the image, so each format starts again from the
        // saved copy.
        std::copy(saved.begin(), saved.end(), ImageBuffer + 0x1F00);
        FileOffset = offset;
        SaveBufferStart = 0x1F00;
        SaveBufferEnd = 0x121FF;
        ASSERT_EQ(SaveDataFile(nullptr, path, format), 1);
        EXPECT_FALSE(Exists(TemporarySavePath(path)));
        FillImage(0, ImageLastAddress, 0xFF);
        FileOffset = offset;
        // A binary file carries no addresses, so the buffer start must supply 0x1F00; the other
        // formats bring their own.
        LoadBufferStart = format == 4 ? 0x1F00 : 0;
        LoadReport report;
        // The writer's Tektronix addresses wrap at 64 KiB: load that one into a range that
        // does not, by its two halves' content.
        ASSERT_EQ(LoadDataFile(nullptr, path, 0, report), 1) << report.problem;
        // Bytes from 0x10000 up are written with addresses from 0000 and land at 0 to 0x21FF, over
        // the earlier bytes at 0x1F00 to 0x21FF. The comparison therefore starts at saved byte
        // 0xE100, which came from 0x10000.
        if (format == FormatTektronix) {
            EXPECT_TRUE(
                std::equal(saved.begin() + (0x10000 - 0x1F00), saved.end(), ImageBuffer + 0x0000));
            continue;
        }
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), ImageBuffer + 0x1F00));
        // The neighbours on both sides must still be erased, which catches a load that runs one
        // byte over.
        EXPECT_EQ(ImageBuffer[0x1EFF], 0xFF);
        EXPECT_EQ(ImageBuffer[0x12200], 0xFF);
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

// The step of 4093 is three short of a multiple of 256, so successive marks differ: 00, FD, FA and
// so on.
TEST_F(LoadSave, WholeImageBinary) {
    for (uint32_t a = 0; a < ImageSize; a += 4093)
        ImageBuffer[a] = static_cast<uint8_t>(a);
    std::vector<uint8_t> before(ImageBuffer, ImageBuffer + ImageSize);
    SaveBufferStart = 0;
    SaveBufferEnd = ImageLastAddress;
    ASSERT_EQ(SaveDataFile(nullptr, dir + "/all.bin", FormatBinary), 1);
    EXPECT_EQ(ReadWholeFile(dir + "/all.bin").size(), ImageSize);
    // Filled with 0 instead of FF, because most of the saved image is FF and a byte the load
    // missed would otherwise look right.
    FillImage(0, ImageLastAddress, 0);
    LoadReport report;
    ASSERT_EQ(LoadDataFile(nullptr, dir + "/all.bin", FormatBinary, report), 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ImageBuffer));
}

// The settings are zeroed, which gives the valid one-byte range 0..0, so these failures come from
// the path and not from the range.
TEST_F(LoadSave, SaveThatCannotBeginTouchesNothing) {
    // A folder in the file's place cannot be replaced.
    ASSERT_EQ(mkdir((dir + "/taken.hex").c_str(), 0755), 0);
    EXPECT_EQ(SaveDataFile(nullptr, dir + "/taken.hex", FormatIntelHex), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Cnc't Writing A Fill.");
    EXPECT_FALSE(Exists(TemporarySavePath(dir + "/taken.hex")));
    // A folder that does not exist.
    EXPECT_EQ(SaveDataFile(nullptr, dir + "/no/such/file.hex", FormatIntelHex), 0);
    EXPECT_EQ(ui.Boxes().size(), 2u);
}

// The range is refused only once the save is under way, so this checks that the old file is not
// replaced and the temporary one is removed.
TEST_F(LoadSave, SaveWithBadRangeKeepsTheOldFile) {
    WriteWholeFile(dir + "/old.s", "old contents");
    SaveBufferStart = 0x100;
    SaveBufferEnd = 0x10; // reversed: the writer refuses it
    EXPECT_EQ(SaveDataFile(nullptr, dir + "/old.s", FormatMotorolaS), 0);
    EXPECT_EQ(ReadWholeFile(dir + "/old.s"), "old contents");
    EXPECT_FALSE(Exists(TemporarySavePath(dir + "/old.s")));
}

TEST_F(LoadSave, SaveFailingMidwayKeepsTheOldFile) {
    // A file size limit makes the writes fail partway through an 8 MiB save, as a full disk
    // would; the child process carries the limit so the test program keeps none.
    std::string path = dir + "/precious.bin";
    WriteWholeFile(path, "the file that must survive");
    // The child gets its own copy of the image and the recorded boxes, so what it records has to
    // be judged there and passed back as an exit status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would kill the child at the limit; ignored, it lets the write
        // return an error that the save can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 100000 bytes, far below the 8388608 the save needs.
        struct rlimit limit {
            100000, 100000
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveBufferStart = 0;
        SaveBufferEnd = ImageLastAddress;
        int result = SaveDataFile(nullptr, path, FormatBinary);
        bool told = !ui.Boxes().empty() && ui.Boxes().back().text == "Cnc't Writing A Fill.";
        // _exit skips the exit handlers and buffered output inherited from the parent, and keeps
        // the child from running on into the remaining tests.
        _exit(result == 0 && told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal must
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(path), "the file that must survive");
    EXPECT_FALSE(Exists(TemporarySavePath(path)));
}

// With record formats the image matches the file when offset and buffer start are equal: 0x8000 -
// 0x8000 + 0x8000 is the same address, while a start of 0x100 moves it. Binary ignores the offset,
// so only the buffer start counts. A reported problem means the load was cut short.
TEST(UnsavedAfterLoad, OnlyWhenTheImageDiffersFromTheFile) {
    LoadReport complete;
    LoadReport cut;
    ReportProblem(cut, 3, "bad");
    EXPECT_FALSE(LoadLeavesUnsavedChanges(FormatIntelHex, complete, 0, 0));
    EXPECT_FALSE(LoadLeavesUnsavedChanges(FormatMotorolaS, complete, 0x8000, 0x8000));
    EXPECT_TRUE(LoadLeavesUnsavedChanges(FormatMotorolaS, complete, 0x8000, 0x100));
    EXPECT_TRUE(LoadLeavesUnsavedChanges(FormatIntelHex, cut, 0, 0));
    EXPECT_FALSE(LoadLeavesUnsavedChanges(FormatBinary, complete, 0x10, 0));
    EXPECT_TRUE(LoadLeavesUnsavedChanges(FormatBinary, complete, 0, 0x1000));
    EXPECT_TRUE(LoadLeavesUnsavedChanges(FormatTektronix, complete, 0, 0x1000));
}

// The end is inclusive, so 0..0 is one byte and 0x7FFFFF the last valid end. Addresses arrive
// signed: -1 to 5 is in order, and only a check for negative values refuses it.
TEST(SaveRange, Checks) {
    EXPECT_TRUE(SaveRangeValid(0, 0));
    EXPECT_TRUE(SaveRangeValid(0, 0x7FFFFF));
    EXPECT_FALSE(SaveRangeValid(0x10, 0xF));
    EXPECT_FALSE(SaveRangeValid(0, 0x800000));
    EXPECT_FALSE(SaveRangeValid(-1, 5));
    EXPECT_FALSE(SaveRangeValid(static_cast<int32_t>(0x80000000u), 5));
}
// The advice after a load that left bytes out names settings that really bring the whole file in,
// or says why none do; the program's box leads with the count and the lowest address.
TEST_F(LoadSave, LeftOutAdviceNamesSettingsThatFit) {
    auto span = [](uint64_t low, uint64_t high) {
        FileAddressSpan s;
        s.Note(low, high);
        return s;
    };
    struct Case {
        const char *name;
        LeftOutFacts facts;
        std::string dialog, commandLine;
    };
    // In the first case 0x100000 to 0x880FFF is 0x781000 bytes, which fit once the offset moves
    // the lowest to 0. In the second, buffer start 0x400000 would push the end to 0x8FFFFF even
    // with the offset, so it must drop too. The binary file of 0x300 bytes fits from 0x800000 -
    // 0x300, or 0x7FFD00.
    const Case cases[] = {
        {"above the image, offset alone",
         {FormatIntelHex, 0, 0, span(0x100000, 0x880FFF), span(0x800000, 0x880FFF), 0x81000, true},
         "OffSet Address 100000 would bring the whole file in.",
         "--offset 0x100000 would bring the whole file in."},
        {"buffer start in the way",
         {FormatMotorolaS, 0, 0x400000, span(0x10000, 0x50FFFF), span(0x410000, 0x50FFFF), 1, true},
         "OffSet Address 10000 with Buffer Start Address 0 would bring the whole file in.",
         "--offset 0x10000 with --buffer-start 0x0 would bring the whole file in."},
        {"below the offset",
         {FormatIntelHex, 0x8000, 0, span(0x7FF8, 0x9000), span(0x7FF8, 0x7FFF), 8, true},
         "OffSet Address 7FF8 would bring the whole file in.",
         "--offset 0x7FF8 would bring the whole file in."},
        {"more than the image",
         {FormatMotorolaS, 0, 0, span(0, 0xFEFFFF), span(0x800000, 0xFEFFFF), 5, true},
         "The file's data spans file addresses 0-FEFFFF, more than the 8 MiB buffer holds.",
         "The file's data spans file addresses 0x0-0xFEFFFF, more than the 8 MiB buffer holds."},
        {"binary: a lower buffer start",
         {FormatBinary, 0, 0x7FFF00, span(0, 0x2FF), span(0x100, 0x2FF), 0x200, true},
         "Buffer Start Address 7FFD00 or lower would bring the whole file in.",
         "--buffer-start 0x7FFD00 or lower would bring the whole file in."},
        {"binary larger than the image",
         {FormatBinary, 0, 0, span(0, 0x800000), span(0x800000, 0x800000), 1, true},
         "The file holds more than the 8 MiB buffer.",
         "The file holds more than the 8 MiB buffer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitAdvice(c.facts, FitTerms::Dialog), c.dialog);
        EXPECT_EQ(FitAdvice(c.facts, FitTerms::CommandLine), c.commandLine);
    }
    // The count is printed in decimal, 0x81000 being 528384, and the address in hex; the advice
    // follows in the dialog's wording.
    EXPECT_EQ(LeftOutMessage(cases[0].facts),
              "528384 bytes of the file lie outside the buffer and were left out.\n"
              "The lowest of them is at file address 800000.\n"
              "OffSet Address 100000 would bring the whole file in.");
    // Clearing storedAny alone changes the opening sentence. The first 70 characters reach just
    // past the line break, so the rest is not compared.
    LeftOutFacts none = cases[3].facts;
    none.storedAny = false;
    EXPECT_EQ(LeftOutMessage(none).substr(0, 70),
              "No byte of the file lies in the buffer: all 5 bytes were left out.\nThe");
    // With nothing left out there is no message at all.
    EXPECT_EQ(LeftOutMessage(LeftOutFacts{}), "");
}
} // namespace
