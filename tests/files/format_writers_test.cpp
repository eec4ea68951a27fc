// The four writers against hand-checked record texts: lengths, address records, checksums, line
// ends and end markers.
#include "file_test_support.h"

namespace {
// Puts a few bytes into the erased image, runs one writer into a string and compares the text with
// literals, so a change in record length, checksum or line end shows up at once. Write stores the
// range and offset in the shared save settings before it runs the writer, and itself expects
// success, which is why the refused ranges in the last test go to RunWriter directly. Image bytes
// that a test does not set read as FF from the erase in SetUp.
class Writers : public FileTest {};

// An erased byte is written as two digits, so Ff(32) is the 64-digit data field of a full record
// over untouched image.
std::string Ff(int count) {
    return std::string(2 * count, 'F');
}

// The checksum brings the sum of the record's bytes to zero: 01+01+00+00+12 is 14 hex, and 100-14
// is EC. The closing 0x1A has no line end.
TEST_F(Writers, IntelHexOneByteAndEndRecord) {
    Put(0x100, {0x12});
    EXPECT_EQ(Write(FormatIntelHex, 0x100, 0x100), ":0101000012EC\r\n:00000001FF\r\n\x1A");
}

TEST_F(Writers, IntelHexRecordLayouts) {
    struct Case {
        const char *name;
        uint32_t start, end, offset;
        std::vector<std::string> lines; // prefixes of the written lines, in order
    };
    // Data records hold at most 32 bytes and stop at a 64 KiB boundary. In the first case 20 plus
    // 32 times FF is 2000 hex; its low byte is 0, so the checksum must come out as 00, not 100.
    const Case cases[] = {
        {"full record of FF at 0", 0, 31, 0, {":20000000" + Ff(32) + "00", ":00000001FF"}},
        {"40 bytes: 32 then 8", 0, 39, 0, {":20000000", ":08002000", ":00000001FF"}},
        {"crossing 64 KiB",
         0xFFF0,
         0x1000F,
         0,
         {":10FFF000", ":020000021000EC", ":10000000", ":00000001FF"}},
        {"offset 0x10000 starts with the segment",
         0,
         0,
         0x10000,
         {":020000021000EC", ":01000000", ":00000001FF"}},
        // The segment record's address field is 0000 wherever the block is entered: other
        // tools refuse any other value.
        {"block entered mid-way",
         0x12345,
         0x12345,
         0,
         {":020000021000EC", ":01234500", ":00000001FF"}},
        // a16 0xFFDF: a full record, then the segment record again before the byte at 0xFFFF.
        {"record ending at 0xFFFE",
         0x1FFDF,
         0x20000,
         0,
         {":020000021000EC", ":20FFDF00", ":020000021000EC", ":01FFFF00", ":020000022000DC",
          ":01000000", ":00000001FF"}},
        {"last block of the segmented form",
         0xFFFE0,
         0xFFFFF,
         0,
         {":02000002F0000C", ":20FFE000", ":00000001FF"}},
        // Past file address 0xFFFFF the whole file takes linear address records, one on entering
        // each 64 KiB block above the first.
        {"past file address 0xFFFFF",
         0xFFFF0,
         0x10000F,
         0,
         {":02000004000FEB", ":10FFF000", ":020000040010EA", ":10000000", ":00000001FF"}},
        {"linear from block 0 on",
         0xFFF0,
         0x100000,
         0,
         {":10FFF000", ":020000040001F9", ":20000000"}},
        {"offset near the top of the 32-bit addresses",
         0,
         0,
         0xFFFFFFFF,
         {":02000004FFFFFC", ":01FFFF00", ":00000001FF"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SplitLines turns the unterminated 0x1A into an element of its own, hence the one extra
        // line expected below.
        std::vector<std::string> got = SplitLines(Write(FormatIntelHex, c.start, c.end, c.offset));
        // The lines given, then (when they end with the end record) only the 0x1A after it.
        bool whole = c.lines.back() == ":00000001FF";
        // A list without the end record checks just the start of a longer file. Both size
        // assertions also keep got[i] in range.
        if (whole)
            ASSERT_EQ(got.size(), c.lines.size() + 1);
        else
            ASSERT_GT(got.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(got[i].substr(0, c.lines[i].size()), c.lines[i]) << "line " << i;
        EXPECT_EQ(got.back(), "\x1A");
    }
}

// 300 bytes from 0xFF00 run to 0x1002B, so the sums also cover the segment record at 0x10000 and a
// short last data record of 12 bytes.
TEST_F(Writers, IntelHexChecksumsMakeEveryRecordSumToZero) {
    for (uint32_t a = 0; a < 300; ++a)
        ImageBuffer[0xFF00 + a] = static_cast<uint8_t>(a * 7 + 3);
    for (const std::string &line : SplitLines(Write(FormatIntelHex, 0xFF00, 0xFF00 + 299))) {
        if (line == "\x1A")
            continue;
        ASSERT_EQ(line[0], ':');
        unsigned sum = 0;
        // Starts after the colon and takes in the checksum pair, which is what brings the low byte
        // of the sum to 0.
        for (std::size_t i = 1; i + 1 < line.size(); i += 2)
            sum += std::stoul(line.substr(i, 2), nullptr, 16);
        EXPECT_EQ(sum & 0xFF, 0u) << line;
    }
}

// The checksum is the ones' complement of the sum's low byte: 05+00+01+00+12 is 18 hex, giving E7.
// The count 24 hex is 36: three address bytes, 32 data bytes and the checksum.
TEST_F(Writers, MotorolaSRecords) {
    Put(0x100, {0x12});
    EXPECT_EQ(Write(FormatMotorolaS, 0x100, 0x100), "S20500010012E7\r\nS804000000FB\r\n\x1A");
    std::vector<std::string> full = SplitLines(Write(FormatMotorolaS, 0, 31));
    EXPECT_EQ(full[0], "S224000000" + Ff(32) + "FB");
    std::vector<std::string> two = SplitLines(Write(FormatMotorolaS, 0, 32));
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0].substr(0, 4), "S224");
    EXPECT_EQ(two[1].substr(0, 10), "S205000020");
    std::vector<std::string> shifted = SplitLines(Write(FormatMotorolaS, 0, 0, 0x10000));
    EXPECT_EQ(shifted[0].substr(0, 10), "S205010000");
}

// The other 48 bytes would start at 0x1000000, which three address bytes cannot hold, so they are
// not written; Write still expects a result of 1.
TEST_F(Writers, MotorolaSCutAt24BitsWithoutCrossing) {
    // File addresses 0xFFFFF0.. : one record of 16 bytes up to 0xFFFFFF, then the end record.
    std::vector<std::string> lines = SplitLines(Write(FormatMotorolaS, 0, 63, 0xFFFFF0));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 10), "S214FFFFF0");
    EXPECT_EQ(lines[1], "S804000000FB");
}

// Both checks add hex digits, not bytes: 0+1+0+0+0+1 gives the header check 02, and 1+2 the data
// check 03. Sixteen FF bytes add up to 1E0 hex, of which E0 is kept.
TEST_F(Writers, TektronixRecords) {
    Put(0x100, {0x12});
    EXPECT_EQ(Write(FormatTektronix, 0x100, 0x100), "/010001021203\r\n");
    EXPECT_EQ(Write(FormatTektronix, 0, 15), "/00001001" + Ff(16) + "E0\r\n");
    struct Case {
        uint32_t start, end;
        std::vector<std::string> heads;
    };
    // Records take 16 bytes counted from the start address, so 0xFFF8 to 0x10007 stays one record
    // across the boundary, and 0x10000 appears as 0000 in the four address digits.
    const Case cases[] = {
        {0, 31, {"/000010", "/001010"}},
        {0, 32, {"/000010", "/001010", "/002001"}},
        {0xFFF0, 0x1000F, {"/FFF010", "/000010"}},
        {0xFFF8, 0x10007, {"/FFF810"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> got = SplitLines(Write(FormatTektronix, c.start, c.end));
        ASSERT_EQ(got.size(), c.heads.size()) << c.start;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].substr(0, 7), c.heads[i]);
    }
    // The offset plays no part and is not mentioned.
    EXPECT_EQ(Write(FormatTektronix, 0x100, 0x100, 0x5000), "/010001021203\r\n");
    EXPECT_TRUE(ui.Boxes().empty());
}

// Both ends belong to the range, so 5..5 gives one byte.
TEST_F(Writers, BinaryCopiesTheRange) {
    for (uint32_t a = 0x10; a <= 0x1F; ++a)
        ImageBuffer[a] = static_cast<uint8_t>(a);
    std::string out = Write(FormatBinary, 0x10, 0x1F);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0x10);
    EXPECT_EQ(static_cast<uint8_t>(out[15]), 0x1F);
    EXPECT_EQ(Write(FormatBinary, 5, 5).size(), 1u);
    EXPECT_TRUE(ui.Boxes().empty());
    // Unlike the Tektronix writer, the binary one warns about a nonzero offset, yet it still
    // writes the byte.
    EXPECT_EQ(Write(FormatBinary, 0, 0, 0x100).size(), 1u);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Specified Off Set Address is ignored.");
    EXPECT_EQ(ui.Boxes()[0].caption, "Quorvel for Win32");
    EXPECT_EQ(ui.Boxes()[0].style, MbOk | MbIconWarning);
}

// The pairs are a reversed range, an end one past the last address, a start one past it, and
// addresses that are negative as signed 32-bit values.
TEST_F(Writers, RangeOutsideTheImageIsRefused) {
    const std::pair<uint32_t, uint32_t> bad[] = {
        {0x10, 0x0F}, {0, 0x800000}, {0x800000, 0x800001}, {0x80000000, 0x80000010}};
    for (auto [start, end] : bad) {
        SaveBufferStart = start;
        SaveBufferEnd = end;
        for (const FileFormatEntry &entry : FileFormats) {
            int format = entry.id;
            // A fresh string for each format shows that the refusal comes before the first byte is
            // written, end markers included.
            std::string out;
            ByteSink sink(out);
            EXPECT_EQ(RunWriter(format, nullptr, sink), 0);
            EXPECT_TRUE(out.empty());
        }
    }
}
} // namespace
