// The load and save core on real files: opening checks and messages, the format guess, round
// trips through every format, and a save that fails midway leaving the old file as it was.
#include "file_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "files/file_messages.h"
#include "files/file_transfer.h"
#include "files/left_out.h"

namespace {
class LoadSave : public FileTest {
protected:
    std::string dir;
    void SetUp() override {
        FileTest::SetUp();
        dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    static bool Exists(const std::string &path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0;
    }
    // Whether any file beside `path` bears its name and more: a temporary file left behind.
    static bool LeftoverBeside(const std::string &path) {
        namespace fs = std::filesystem;
        const fs::path target(path);
        const std::string stem = target.filename().string() + ".";
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(target.parent_path(), ec))
            if (entry.path().filename().string().rfind(stem, 0) == 0)
                return true;
        return false;
    }
};

// Runs `body` in a child process and gives its exit code, or -1 when it has not ended within
// `seconds` (the child is then killed): a call that would hang fails the test instead of holding
// it.
int ExitWithin(double seconds, const std::function<int()> &body) {
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

TEST_F(LoadSave, RoundTripEveryFormatWithOffset) {
    uint32_t seed = 99;
    for (uint32_t a = 0x1F00; a < 0x12200; ++a) {
        seed = seed * 1664525 + 1013904223;
        ImageBuffer[a] = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> saved(ImageBuffer + 0x1F00, ImageBuffer + 0x12200);
    for (const FileFormatEntry &entry : FileFormats) {
        int format = entry.id;
        SCOPED_TRACE(format);
        // The offset applies to the formats that take it; the others ignore it.
        uint32_t offset = entry.usesOffset ? 0x30000 : 0;
        std::string path = dir + "/round." + std::to_string(format);
        std::copy(saved.begin(), saved.end(), ImageBuffer + 0x1F00);
        FileOffset = offset;
        SaveBufferStart = 0x1F00;
        SaveBufferEnd = 0x121FF;
        ASSERT_EQ(SaveDataFile(nullptr, path, format), 1);
        EXPECT_FALSE(LeftoverBeside(path));
        FillImage(0, ImageLastAddress, 0xFF);
        FileOffset = offset;
        // A file of bytes alone lands at the buffer start.
        LoadBufferStart = entry.reach.kind == FormatReach::NoAddresses ? 0x1F00 : 0;
        LoadReport report;
        // Addresses that repeat past 64 KiB (Tektronix): load that one into a range that does
        // not, by its two halves' content.
        ASSERT_EQ(LoadDataFile(nullptr, path, 0, report), 1) << report.problem;
        if (entry.reach.kind == FormatReach::Repeats) {
            ASSERT_EQ(entry.reach.last, 0xFFFFu);
            EXPECT_TRUE(
                std::equal(saved.begin() + (0x10000 - 0x1F00), saved.end(), ImageBuffer + 0x0000));
            continue;
        }
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), ImageBuffer + 0x1F00));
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

TEST_F(LoadSave, SaveThatCannotBeginTouchesNothing) {
    // A folder in the file's place cannot be replaced.
    ASSERT_EQ(mkdir((dir + "/taken.hex").c_str(), 0755), 0);
    EXPECT_EQ(SaveDataFile(nullptr, dir + "/taken.hex", FormatIntelHex), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Cnc't Writing A Fill.");
    EXPECT_FALSE(LeftoverBeside(dir + "/taken.hex"));
    // A folder that does not exist.
    EXPECT_EQ(SaveDataFile(nullptr, dir + "/no/such/file.hex", FormatIntelHex), 0);
    EXPECT_EQ(ui.Boxes().size(), 2u);
}

TEST_F(LoadSave, SaveWithBadRangeKeepsTheOldFile) {
    WriteWholeFile(dir + "/old.s", "old contents");
    SaveBufferStart = 0x100;
    SaveBufferEnd = 0x10; // reversed: the writer refuses it
    EXPECT_EQ(SaveDataFile(nullptr, dir + "/old.s", FormatMotorolaS), 0);
    EXPECT_EQ(ReadWholeFile(dir + "/old.s"), "old contents");
    EXPECT_FALSE(LeftoverBeside(dir + "/old.s"));
}

TEST_F(LoadSave, SaveFailingMidwayKeepsTheOldFile) {
    // A file size limit makes the writes fail partway through an 8 MiB save, as a full disk
    // would; the child process carries the limit so the test program keeps none.
    std::string path = dir + "/precious.bin";
    WriteWholeFile(path, "the file that must survive");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            100000, 100000
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveBufferStart = 0;
        SaveBufferEnd = ImageLastAddress;
        int result = SaveDataFile(nullptr, path, FormatBinary);
        bool told = !ui.Boxes().empty() && ui.Boxes().back().text == "Cnc't Writing A Fill.";
        _exit(result == 0 && told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(path), "the file that must survive");
    EXPECT_FALSE(LeftoverBeside(path));
}

// What is no regular file is refused at once with the program's own message, never opened in a
// way that waits (a FIFO without a writer) or read without end (a device).
TEST_F(LoadSave, NoRegularFileIsRefusedAtOnce) {
    const std::string fifo = dir + "/pipe.hex";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, std::string("/dev/zero"), dir}) {
        SCOPED_TRACE(path);
        int exit = ExitWithin(10, [&] {
            LoadReport report;
            int loaded = LoadDataFile(nullptr, path, 0, report);
            return loaded == 0 && !ui.Boxes().empty() && ui.Boxes().back().text == MsgCantReadFile
                       ? 0
                       : 1;
        });
        EXPECT_EQ(exit, 0) << (exit < 0 ? "still waiting after 10 s" : "loaded or other message");
    }
    EXPECT_EQ(KindOfPath(fifo), PathKind::Fifo);
    EXPECT_EQ(KindOfPath("/dev/zero"), PathKind::Device);
    EXPECT_EQ(KindOfPath(dir), PathKind::Directory);
    ASSERT_EQ(symlink("loop-b", (dir + "/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir + "/loop-b").c_str()), 0);
    EXPECT_EQ(KindOfPath(dir + "/loop-a"), PathKind::LinkLoop);
    EXPECT_EQ(KindOfPath(dir + "/none"), PathKind::Missing);

    // A save whose target is a FIFO would wait in the open of its check; it is refused.
    int exit = ExitWithin(10, [&] {
        SaveBufferStart = 0;
        SaveBufferEnd = 0xF;
        return SaveDataFile(nullptr, fifo, FormatBinary) == 0 ? 0 : 1;
    });
    EXPECT_EQ(exit, 0) << (exit < 0 ? "still waiting after 10 s" : "saved over a FIFO");
    EXPECT_EQ(KindOfPath(fifo), PathKind::Fifo);
    EXPECT_FALSE(LeftoverBeside(fifo));
}

// A file larger than any format needs to fill the image is refused before a byte of it is read:
// a sparse 2 GiB file and one past 4 GiB, each in well under the time a read of it would take.
TEST_F(LoadSave, HugeFileIsRefusedBeforeReading) {
    for (off_t size : {off_t{DataFileSizeLimit} + 1, off_t{2} << 30, off_t{5} << 30}) {
        SCOPED_TRACE(size);
        const std::string path = dir + "/huge.bin";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        int exit = ExitWithin(10, [&] {
            LoadReport report;
            int loaded = LoadDataFile(nullptr, path, FormatBinary, report);
            return loaded == 0 && !ui.Boxes().empty() &&
                           ui.Boxes().back().text ==
                               "File " + path +
                                   " is larger than 256 MiB: no data file of this program is "
                                   "that large."
                       ? 0
                       : 1;
        });
        EXPECT_EQ(exit, 0) << (exit < 0 ? "still reading after 10 s" : "loaded or other message");
    }
    // The largest file admitted still opens for its reader.
    const std::string edge = dir + "/edge.bin";
    ASSERT_EQ(truncate((WriteWholeFile(edge, "x"), edge).c_str(), off_t{DataFileSizeLimit}), 0);
    DataFileHandle file = nullptr;
    uint32_t size = 0;
    int guessed = 0;
    ASSERT_EQ(OpenLoadFile(nullptr, edge, edge, file, size, guessed), 1);
    EXPECT_EQ(size, DataFileSizeLimit);
    CloseDataFile(file);
}

// The temporary file is new under a name no one foresees: a link planted under the name a save
// once used is not written through, and two saves never share a name.
TEST_F(LoadSave, SaveNeverWritesThroughAPlantedLink) {
    const std::string victim = dir + "/victim";
    WriteWholeFile(victim, "not yours");
    const std::string out = dir + "/out.bin";
    ASSERT_EQ(symlink(victim.c_str(), (out + ".qvsave").c_str()), 0);
    ImageBuffer[0] = 0x42;
    SaveBufferStart = 0;
    SaveBufferEnd = 0;
    ASSERT_EQ(SaveDataFile(nullptr, out, FormatBinary), 1);
    EXPECT_EQ(ReadWholeFile(out), "\x42");
    EXPECT_EQ(ReadWholeFile(victim), "not yours");

    std::string first, second;
    DataFileHandle a = CreateFileBeside(out, first);
    DataFileHandle b = CreateFileBeside(out, second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(out + ".", 0), 0u) << first << " lies beside the target";
    CloseDataFile(a);
    CloseDataFile(b);
    RemoveDataFile(first);
    RemoveDataFile(second);
}

// A file kept private stays private when a save replaces it; a new file gets what the umask
// leaves.
TEST_F(LoadSave, SaveKeepsTheReplacedFilesMode) {
    const mode_t umaskBefore = umask(022);
    const std::string path = dir + "/private.hex";
    WriteWholeFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    SaveBufferStart = 0;
    SaveBufferEnd = 0xF;
    ASSERT_EQ(SaveDataFile(nullptr, path, FormatIntelHex), 1);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(SaveDataFile(nullptr, dir + "/new.hex", FormatIntelHex), 1);
    ASSERT_EQ(stat((dir + "/new.hex").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    umask(umaskBefore);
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
    EXPECT_EQ(LeftOutMessage(cases[0].facts),
              "528384 bytes of the file lie outside the buffer and were left out.\n"
              "The lowest of them is at file address 800000.\n"
              "OffSet Address 100000 would bring the whole file in.");
    LeftOutFacts none = cases[3].facts;
    none.storedAny = false;
    EXPECT_EQ(LeftOutMessage(none).substr(0, 70),
              "No byte of the file lies in the buffer: all 5 bytes were left out.\nThe");
    EXPECT_EQ(LeftOutMessage(LeftOutFacts{}), "");
}
// A load tells the progress window how much of the file it has read, in order, up to its size.
TEST_F(LoadSave, ALoadReportsTheBytesReadOfTheFilesSize) {
    const std::string data = RandomBytes(200000, 9);
    WriteWholeFile(dir + "/big.bin", data);
    LoadReport report;
    ASSERT_EQ(LoadDataFile(nullptr, dir + "/big.bin", FormatBinary, report), 1);
    const std::vector<std::pair<uint64_t, uint64_t>> amounts = ui.Amounts();
    ASSERT_GE(amounts.size(), 3u);
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        EXPECT_EQ(amounts[i].second, data.size()) << i;
        if (i > 0) {
            EXPECT_GT(amounts[i].first, amounts[i - 1].first) << i;
        }
    }
    EXPECT_EQ(amounts.back().first, data.size());
}
// A save tells the progress window how much of the range it has written, in order, up to the
// range's size.
TEST_F(LoadSave, ASaveReportsTheImageBytesWrittenOfTheRange) {
    for (uint32_t a = 0; a < 0x40000; ++a)
        ImageBuffer[a] = static_cast<uint8_t>(a * 13);
    SaveBufferStart = 0x100;
    SaveBufferEnd = 0x3FFFF;
    ASSERT_EQ(SaveDataFile(nullptr, dir + "/part.hex", FormatIntelHex), 1);
    const std::vector<std::pair<uint64_t, uint64_t>> amounts = ui.Amounts();
    ASSERT_GE(amounts.size(), 3u);
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        EXPECT_EQ(amounts[i].second, 0x3FF00u) << i;
        if (i > 0) {
            EXPECT_GE(amounts[i].first, amounts[i - 1].first) << i;
        }
    }
    EXPECT_EQ(amounts.back().first, 0x3FF00u);
}
} // namespace
