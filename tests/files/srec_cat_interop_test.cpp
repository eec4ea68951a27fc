// Interop with srec_cat (Debian's srecord): what our writers produce, srec_cat reads to the same
// bytes; what srec_cat writes in the forms our readers take, we load to the same image.
#include "file_test_support.h"

#include "files/file_transfer.h"

namespace {
class SrecCatInterop : public FileTest {
protected:
    std::string dir;
    void SetUp() override {
        FileTest::SetUp();
        dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    static int Run(const std::string &command) {
        return std::system((command + " 2>/dev/null").c_str());
    }
    // Random bytes at start..end of the image, returned as a binary string.
    static std::string RandomRange(uint32_t start, uint32_t end, uint32_t seed) {
        std::string bytes;
        for (uint32_t a = start; a <= end; ++a) {
            seed = seed * 1664525 + 1013904223;
            ImageBuffer[a] = static_cast<uint8_t>(seed >> 24);
            bytes += static_cast<char>(ImageBuffer[a]);
        }
        return bytes;
    }
};

TEST_F(SrecCatInterop, SrecCatReadsWhatWeWrite) {
    struct Case {
        const char *name;
        int format;
        const char *srecFormat;
        uint32_t start, end, offset;
    };
    const Case cases[] = {
        {"Intel HEX within 64 KiB", FormatIntelHex, "-intel", 0x123, 0x8F00, 0},
        {"Intel HEX across segments", FormatIntelHex, "-intel", 0xFFE1, 0x3A000, 0},
        // Blocks entered at their start: a segment record written on entering a block mid-way
        // carries the current address in its address field, which srec_cat refuses to read.
        {"Intel HEX with offset", FormatIntelHex, "-intel", 0x10, 0x20010, 0x6FFF0},
        {"Motorola S", FormatMotorolaS, "-motorola", 0x7, 0x45678, 0},
        {"Motorola S with offset", FormatMotorolaS, "-motorola", 0x7F0000, 0x7FFFFF, 0x800000},
        {"Tektronix", FormatTektronix, "-tektronix", 0x101, 0xFF00, 0},
        {"Binary", FormatBinary, "-binary", 0x4000, 0x13FFF, 0},
    };
    uint32_t seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string expected = RandomRange(c.start, c.end, seed++);
        std::string ours = dir + "/ours";
        FileOffset = c.offset;
        SaveBufferStart = c.start;
        SaveBufferEnd = c.end;
        ASSERT_EQ(SaveDataFile(nullptr, ours, c.format), 1);
        // srec_cat writes a binary file from address 0; crop and shift it to the saved range.
        uint32_t fileStart = c.format == FormatBinary ? 0 : c.start + c.offset;
        char window[128];
        std::snprintf(window, sizeof window, "-crop 0x%X 0x%X -offset -0x%X", fileStart,
                      fileStart + (c.end - c.start) + 1, fileStart);
        std::string back = dir + "/back.bin";
        ASSERT_EQ(Run("srec_cat " + ours + " " + c.srecFormat + " " + window + " -o " + back +
                      " -binary"),
                  0);
        std::string got = ReadWholeFile(back);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST_F(SrecCatInterop, WeReadWhatSrecCatWrites) {
    struct Case {
        const char *name;
        const char *srecOutput;
        int format;
        uint32_t start, end;
    };
    const Case cases[] = {
        {"Intel HEX with segment records", "-intel -address-length=3", FormatIntelHex, 0xFFF0,
         0x2F00F},
        {"Intel HEX 16-bit", "-intel -address-length=2", FormatIntelHex, 0x0, 0xFFFF},
        {"Motorola S1", "-motorola -address-length=2", FormatMotorolaS, 0x10, 0xFFFF},
        {"Motorola S2", "-motorola -address-length=3", FormatMotorolaS, 0x12345, 0x7FFFFF},
        {"Motorola S3", "-motorola -address-length=4", FormatMotorolaS, 0x700000, 0x7ABCDE},
        {"Motorola S2 with CR LF", "-motorola -address-length=3 -crlf", FormatMotorolaS, 0x1,
         0x2001},
        {"Tektronix", "-tektronix", FormatTektronix, 0x0, 0xFFFF},
        {"Binary", "-binary", FormatBinary, 0x0, 0x3FFF},
    };
    uint32_t seed = 77;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string expected = RandomRange(c.start, c.end, seed++);
        WriteWholeFile(dir + "/src.bin", expected);
        FillImage(0, ImageLastAddress, 0xFF);
        std::string theirs = dir + "/theirs";
        char shift[64];
        std::snprintf(shift, sizeof shift, "-offset 0x%X", c.format == FormatBinary ? 0 : c.start);
        ASSERT_EQ(Run("srec_cat " + dir + "/src.bin -binary " + shift + " -o " + theirs + " " +
                      c.srecOutput),
                  0);
        LoadReport report;
        // Binary lands where the buffer start says; the others at their own addresses.
        LoadBufferStart = c.format == FormatBinary ? c.start : 0;
        ASSERT_EQ(LoadDataFile(nullptr, theirs, 0, report), 1) << report.problem;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               reinterpret_cast<const char *>(ImageBuffer) + c.start));
        if (c.start > 0) {
            EXPECT_EQ(ImageBuffer[c.start - 1], 0xFF);
        }
        if (c.end < ImageLastAddress) {
            EXPECT_EQ(ImageBuffer[c.end + 1], 0xFF);
        }
        EXPECT_TRUE(ui.Boxes().empty()) << ui.Boxes()[0].text;
    }
}

TEST_F(SrecCatInterop, RandomImagesRoundTripThroughSrecCat) {
    // Our file -> srec_cat -> the same format again (srec_cat's own layout) -> our reader.
    const std::pair<int, const char *> formats[] = {{FormatIntelHex, "-intel -address-length=3"},
                                                    {FormatMotorolaS, "-motorola"},
                                                    {FormatTektronix, "-tektronix"}};
    const char *inputs[] = {"", "-intel", "-motorola", "-tektronix"};
    for (int round = 0; round < 3; ++round) {
        for (const auto &[format, output] : formats) {
            SCOPED_TRACE(std::to_string(format) + " round " + std::to_string(round));
            SetUp();
            uint32_t start = 0x100u * static_cast<uint32_t>(round * 17 + format);
            uint32_t end = start + 0x3000u * static_cast<uint32_t>(round + 1) + 0x11u;
            std::string expected =
                RandomRange(start, end, static_cast<uint32_t>(round * 10 + format));
            SaveBufferStart = start;
            SaveBufferEnd = end;
            ASSERT_EQ(SaveDataFile(nullptr, dir + "/a", format), 1);
            ASSERT_EQ(
                Run("srec_cat " + dir + "/a " + inputs[format] + " -o " + dir + "/b " + output), 0);
            FillImage(0, ImageLastAddress, 0xFF);
            LoadReport report;
            ASSERT_EQ(LoadDataFile(nullptr, dir + "/b", format, report), 1) << report.problem;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                                   reinterpret_cast<const char *>(ImageBuffer) + start));
        }
    }
}
} // namespace
