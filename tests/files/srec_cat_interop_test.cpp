// Interop with srec_cat (Debian's srecord): what our writers produce, srec_cat reads to the same
// bytes; what srec_cat writes in the forms our readers take, we load to the same image.
#include "file_test_support.h"

#include "files/file_transfer.h"

namespace {
// Passes files through srec_cat in a shell and compares the bytes that come back with those that
// went in, or with those our reader stored in ImageBuffer. The tests work on the program's global
// state (the image, FileOffset, the save range, LoadBufferStart, the left-out counters), so a loop
// over cases calls SetUp again and makes its own settings after that. Where a second load follows,
// the image is first filled with 0xFF, so that bytes of the earlier step cannot pass for loaded
// ones. srec_cat must be on the PATH: without it the first Run of a test fails its assertion.
class SrecCatInterop : public FileTest {
protected:
    std::string dir;
    // Also called by hand at the top of each loop pass. The folder name comes from the running
    // test, so the passes of one test ask for the same folder.
    void SetUp() override {
        FileTest::SetUp();
        dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Gives the status of std::system: 0 when the command succeeded, nonzero when srec_cat refuses
    // its input or the shell cannot find it. The command reaches the shell unquoted, so paths in
    // it must hold no spaces or shell characters. Error text is dropped; to see why a run failed,
    // repeat the command by hand.
    static int Run(const std::string &command) {
        return std::system((command + " 2>/dev/null").c_str());
    }
    // Random bytes at start..end of the image, returned as a binary string.
    static std::string RandomRange(uint32_t start, uint32_t end, uint32_t seed) {
        std::string bytes;
        // Both ends are included, so start == end gives one byte.
        for (uint32_t a = start; a <= end; ++a) {
            // A linear congruential step modulo 2^32. The byte is taken from the top of the word
            // because the low bits of such a generator repeat after few steps.
            seed = seed * 1664525 + 1013904223;
            ImageBuffer[a] = static_cast<uint8_t>(seed >> 24);
            bytes += static_cast<char>(ImageBuffer[a]);
        }
        return bytes;
    }
};

// What editors leave before the first record (a UTF-8 byte order mark, blank lines) is passed
// over: the file loads as srec_cat reads the same records without it. (srec_cat itself drops the
// whole line that carries a mark as garbage, and with it the first record.)
TEST_F(SrecCatInterop, ByteOrderMarkAndBlankLinesBeforeTheFirstRecord) {
    // Four bytes at 0x100 (12 34 56 78) and two at 0x1FE (AB CD), so 0x100 must hold 0x12 and
    // 0x1FF, the last byte of the second record, 0xCD.
    const std::string records = ":0401000012345678E7\r\n:0201FE00ABCD87\r\n:00000001FF\r\n";
    for (const std::string &before : {std::string("\xEF\xBB\xBF"), std::string("\r\n\r\n"),
                                      std::string("\xEF\xBB\xBF\r\n  \r\n")}) {
        SCOPED_TRACE(testing::PrintToString(before));
        SetUp();
        std::string in = dir + "/in.hex";
        WriteWholeFile(in, before + records);
        WriteWholeFile(dir + "/plain.hex", records);
        ASSERT_EQ(Run("srec_cat " + dir + "/plain.hex -intel -o " + dir + "/theirs.s -motorola"),
                  0);
        FileOffset = 0;
        LoadBufferStart = 0;
        LoadReport report;
        ResetStoredExtent();
        DataFileHandle file = nullptr;
        uint32_t size = 0;
        int guessed = 0;
        // Opened and read in two calls, where LoadDataFile would do both, so that the guessed
        // format can be checked: the guess has to look past the mark and the blank lines to the
        // colon.
        ASSERT_EQ(OpenLoadFile(nullptr, in, in, file, size, guessed), 1);
        EXPECT_EQ(guessed, FormatIntelHex);
        ASSERT_EQ(ReadOpenFile(nullptr, file, guessed, report), 1) << report.problem;
        // Copied out because the second load overwrites the image. The copy spans 0 to 0x1FF, so
        // the gaps around the two records are compared as well and must equal the 0xFF fill.
        std::vector<uint8_t> ours(ImageBuffer, ImageBuffer + 0x200);
        EXPECT_EQ(ours[0x100], 0x12);
        EXPECT_EQ(ours[0x1FF], 0xCD);
        FillImage(0, ImageLastAddress, 0xFF);
        ASSERT_EQ(LoadDataFile(nullptr, dir + "/theirs.s", FormatMotorolaS, report), 1);
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), ImageBuffer)) << "image differs";
        // The address of the first data record.
        EXPECT_EQ(StoredLow, 0x100u);
    }
}

TEST_F(SrecCatInterop, SrecCatReadsWhatWeWrite) {
    struct Case {
        const char *name;
        int format;
        const char *srecFormat;
        // Image addresses, both included; a file address is the image address plus the offset.
        // "Intel HEX with offset" saves 0x10-0x20010 with 0x6FFF0, so its records run from 0x70000
        // to 0x90000.
        uint32_t start, end, offset;
    };
    const Case cases[] = {
        {"Intel HEX within 64 KiB", FormatIntelHex, "-intel", 0x123, 0x8F00, 0},
        {"Intel HEX across segments", FormatIntelHex, "-intel", 0xFFE1, 0x3A000, 0},
        {"Intel HEX with offset", FormatIntelHex, "-intel", 0x10, 0x20010, 0x6FFF0},
        // The first segment record comes inside a 64 KiB block.
        {"Intel HEX entered mid-block", FormatIntelHex, "-intel", 0x12345, 0x3A000, 0},
        // Past file address 0xFFFFF: linear address records.
        {"Intel HEX past 1 MiB", FormatIntelHex, "-intel", 0xF0123, 0x12FFFF, 0},
        {"Intel HEX from block 0 past 1 MiB", FormatIntelHex, "-intel", 0xFF00, 0x100100, 0},
        {"Intel HEX with a high offset", FormatIntelHex, "-intel", 0x7F0000, 0x7FFFFF, 0xF0000000},
        {"Motorola S", FormatMotorolaS, "-motorola", 0x7, 0x45678, 0},
        {"Motorola S with offset", FormatMotorolaS, "-motorola", 0x7F0000, 0x7FFFFF, 0x800000},
        {"Tektronix", FormatTektronix, "-tektronix", 0x101, 0xFF00, 0},
        {"Binary", FormatBinary, "-binary", 0x4000, 0x13FFF, 0},
    };
    uint32_t seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A new seed for each case, so a file left from the case before could not match.
        std::string expected = RandomRange(c.start, c.end, seed++);
        std::string ours = dir + "/ours";
        FileOffset = c.offset;
        SaveBufferStart = c.start;
        SaveBufferEnd = c.end;
        ASSERT_EQ(SaveDataFile(nullptr, ours, c.format), 1);
        // srec_cat writes a binary file from address 0; crop and shift it to the saved range.
        uint32_t fileStart = c.format == FormatBinary ? 0 : c.start + c.offset;
        char window[128];
        // The end of -crop is exclusive, hence the + 1. For Tektronix, 0x101-0xFF00, this gives
        // "-crop 0x101 0xFF01 -offset -0x101". Without the shift down, the binary output would
        // begin with a filler for the addresses below the range.
        std::snprintf(window, sizeof window, "-crop 0x%X 0x%X -offset -0x%X", fileStart,
                      fileStart + (c.end - c.start) + 1, fileStart);
        std::string back = dir + "/back.bin";
        ASSERT_EQ(Run("srec_cat " + ours + " " + c.srecFormat + " " + window + " -o " + back +
                      " -binary"),
                  0);
        std::string got = ReadWholeFile(back);
        // The size comes first, so lost or added bytes show up as a count. The contents are
        // compared inside EXPECT_TRUE, which keeps a failure from printing the whole binary
        // string.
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
        // RandomRange also leaves the bytes in the image, so the fill below must come after it;
        // otherwise the load would be compared with data that was already there.
        std::string expected = RandomRange(c.start, c.end, seed++);
        WriteWholeFile(dir + "/src.bin", expected);
        FillImage(0, ImageLastAddress, 0xFF);
        std::string theirs = dir + "/theirs";
        char shift[64];
        // src.bin starts at address 0, so it is moved to where the case wants its records,
        // 0x700000 for Motorola S3. A binary file carries no addresses and stays unshifted;
        // LoadBufferStart places it instead.
        std::snprintf(shift, sizeof shift, "-offset 0x%X", c.format == FormatBinary ? 0 : c.start);
        ASSERT_EQ(Run("srec_cat " + dir + "/src.bin -binary " + shift + " -o " + theirs + " " +
                      c.srecOutput),
                  0);
        LoadReport report;
        // Binary lands where the buffer start says; the others at their own addresses.
        LoadBufferStart = c.format == FormatBinary ? c.start : 0;
        // Format 0 leaves the choice to the guess from the file's start. The binary case therefore
        // depends on its first random byte not being one that opens a record: its seed is 84,
        // which gives 0x44. Reordering the cases changes the seeds, so check that byte again.
        ASSERT_EQ(LoadDataFile(nullptr, theirs, 0, report), 1) << report.problem;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               reinterpret_cast<const char *>(ImageBuffer) + c.start));
        // The neighbours of the range must still hold the fill. The two conditions keep the index
        // inside the image: start - 1 would wrap at 0, and the Motorola S2 case ends on the last
        // image address.
        if (c.start > 0) {
            EXPECT_EQ(ImageBuffer[c.start - 1], 0xFF);
        }
        if (c.end < ImageLastAddress) {
            EXPECT_EQ(ImageBuffer[c.end + 1], 0xFF);
        }
        // The streamed text is evaluated on failure alone, when there is a box to index.
        EXPECT_TRUE(ui.Boxes().empty()) << ui.Boxes()[0].text;
    }
}

TEST_F(SrecCatInterop, RandomImagesRoundTripThroughSrecCat) {
    // Our file -> srec_cat -> the same format again (srec_cat's own layout) -> our reader.
    const std::pair<int, const char *> formats[] = {{FormatIntelHex, "-intel -address-length=3"},
                                                    {FormatMotorolaS, "-motorola"},
                                                    {FormatTektronix, "-tektronix"}};
    // Indexed by format id, so the order here must follow the values of the format constants.
    const char *inputs[] = {"", "-intel", "-motorola", "-tektronix"};
    for (int round = 0; round < 3; ++round) {
        for (const auto &[format, output] : formats) {
            SCOPED_TRACE(std::to_string(format) + " round " + std::to_string(round));
            SetUp();
            // Each pass gets its own range: round 0 with format 1 gives 0x100-0x3111, round 2 with
            // format 3 gives 0x2500-0xB511. The ranges stay below 64 KiB, which Tektronix
            // addresses cannot pass. The extra 0x11 makes the length no multiple of 16, so the
            // range does not end on an even row.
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
// The bytes and the lowest and highest address of the data records of an S-record text.
struct SrecData {
    // Both bounds are included, and they mean nothing while bytes is 0.
    uint64_t bytes = 0, low = 0, high = 0;
};
// Expects well-formed records, as srec_cat writes them. Hex digits hold no 'S', so each 'S' found
// starts a record; header, count and end records (types outside 1 to 3) are passed over. Bytes are
// summed per record, so an address written twice would count twice.
SrecData CountSrecData(const std::string &text) {
    SrecData d;
    std::size_t at = 0;
    while ((at = text.find('S', at)) != std::string::npos) {
        int type = text[at + 1] - '0';
        if (type >= 1 && type <= 3) {
            unsigned count = std::stoul(text.substr(at + 2, 2), nullptr, 16);
            unsigned addressDigits = 2 * (type + 1);
            uint64_t address = std::stoull(text.substr(at + 4, addressDigits), nullptr, 16);
            // The count field covers address, data and checksum. An S1 record with count 0x13 has
            // 19 - 2 - 1 = 16 data bytes; its address is 2 bytes, that of S3 is 4.
            uint64_t n = count - (type + 1) - 1;
            if (n > 0) {
                // The first record sets both bounds: low starts at 0, and no address could be
                // lower.
                if (d.bytes == 0 || address < d.low)
                    d.low = address;
                if (d.bytes == 0 || address + n - 1 > d.high)
                    d.high = address + n - 1;
                d.bytes += n;
            }
        }
        at += 2;
    }
    return d;
}

// Files as today's tools write them, some reaching past the image: what we load is what
// srec_cat reads from the same file within the image's window of file addresses, and the bytes
// we leave out are exactly the ones srec_cat finds outside it.
TEST_F(SrecCatInterop, LoadsWhatSrecCatReadsAndCountsTheRest) {
    // Builds one Intel HEX record from address, type and data. intel(0, 4, {0x00, 0x30}) gives
    // ":020000040030CA", which sets the upper address half to 0x0030.
    auto intel = [](unsigned address, unsigned type, const std::vector<uint8_t> &bytes) {
        char text[16];
        std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()),
                      address, type);
        std::string line = text;
        unsigned sum =
            static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
        for (uint8_t b : bytes) {
            std::snprintf(text, sizeof text, "%02X", b);
            line += text;
            sum += b;
        }
        // The checksum brings the sum of the record's bytes to 0 modulo 256. The outer mask turns
        // 0x100 into 00 when the sum is already a multiple of 256.
        std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        return line + text;
    };
    // Steps of 7 give no repeat within 256 bytes, and the seed moves the start, so data stored at
    // a wrong address shows up in the comparison.
    auto data = [](int n, int seed) {
        std::vector<uint8_t> v;
        for (int i = 0; i < n; ++i)
            v.push_back(static_cast<uint8_t>(seed * 31 + i * 7));
        return v;
    };
    // A PIC18: code from 0, configuration bytes at 0x300000, EEPROM data at 0xF00000.
    const std::string pic18 = intel(0, 4, {0x00, 0x00}) + intel(0, 0, data(32, 1)) +
                              intel(0x20, 0, data(32, 2)) + intel(0, 4, {0x00, 0x30}) +
                              intel(0, 0, data(14, 3)) + intel(0, 4, {0x00, 0xF0}) +
                              intel(0, 0, data(16, 4)) + ":00000001FF\r\n";
    // Segment and linear records mixed, as linkers that merge sections leave them.
    const std::string mixed = intel(0x10, 0, data(16, 5)) + intel(0, 2, {0x10, 0x00}) +
                              intel(0xFFF0, 0, data(16, 6)) + intel(0, 4, {0x00, 0x02}) +
                              intel(0x0100, 0, data(32, 7)) + intel(0, 2, {0x30, 0x00}) +
                              intel(0x0200, 0, data(8, 8)) + intel(0, 4, {0x00, 0x7F}) +
                              intel(0xFFF0, 0, data(16, 9)) + ":00000001FF\r\n";
    // An HCS12X image: paged flash in the global map up to 0x7FFFFF and above it.
    std::string s12;
    // Two records lie below 0x800000 and three above. With no offset the three are left out: 96
    // bytes, from 0xFE8000 to 0xFFFFFF.
    for (uint32_t a : {0x7FFF00u, 0x7FFF20u, 0xFE8000u, 0xFE8020u, 0xFFFFE0u}) {
        std::vector<uint8_t> bytes = data(32, static_cast<int>(a & 0xFF));
        char text[16];
        std::snprintf(text, sizeof text, "S2%02X%06X", 32 + 4, a);
        std::string line = text;
        unsigned sum = 36 + (a >> 16) + ((a >> 8) & 0xFF) + (a & 0xFF);
        for (uint8_t b : bytes) {
            std::snprintf(text, sizeof text, "%02X", b);
            line += text;
            sum += b;
        }
        // S-records end in the ones' complement of the sum, where Intel HEX takes the two's
        // complement.
        std::snprintf(text, sizeof text, "%02X\r\n", ~sum & 0xFF);
        s12 += line + text;
    }
    s12 += "S804000000FB\r\n";
    std::string tek;
    for (unsigned a : {0x0000u, 0x0010u, 0xFFF0u}) {
        char text[64];
        unsigned digits = 0;
        // The first Tektronix checksum adds the hex digits, not the bytes, of address and count:
        // FFF0 and 10 give 15 + 15 + 15 + 0 + 1 + 0 = 0x2E. The data has its own digit sum at the
        // end of the line.
        for (unsigned v = a << 8 | 0x10; v != 0; v >>= 4)
            digits += v & 0xF;
        std::snprintf(text, sizeof text, "/%04X10%02X", a, digits & 0xFF);
        std::string line = text;
        unsigned dataSum = 0;
        for (uint8_t b : data(16, static_cast<int>(a))) {
            std::snprintf(text, sizeof text, "%02X", b);
            line += text;
            dataSum += (b >> 4) + (b & 0xF);
        }
        std::snprintf(text, sizeof text, "%02X\r\n", dataSum & 0xFF);
        tek += line + text;
    }
    std::string bin;
    for (uint8_t b : data(0x300, 11))
        bin += static_cast<char>(b);

    struct Case {
        const char *name;
        const std::string &file;
        int format;
        const char *srecInput;
        uint32_t offset, bufferStart;
        // Whether srec_cat must find bytes outside the window. Checking it keeps a case from
        // passing by comparing zero with zero.
        bool leavesOut;
    };
    const Case cases[] = {
        {"PIC18 with EEPROM data", pic18, FormatIntelHex, "-intel", 0, 0, true},
        {"segment and linear mixed", mixed, FormatIntelHex, "-intel", 0, 0, false},
        {"mixed, by offset and buffer start", mixed, FormatIntelHex, "-intel", 0x10008, 0x7E0000,
         true},
        {"HCS12X global addresses", s12, FormatMotorolaS, "-motorola", 0, 0, true},
        {"HCS12X with an offset", s12, FormatMotorolaS, "-motorola", 0x7FFF10, 0x100, true},
        {"Tektronix near the top", tek, FormatTektronix, "-tektronix", 0, 0x7F0008, true},
        {"binary past the end", bin, FormatBinary, "-binary", 0, 0x7FFE00, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string in = dir + "/in";
        WriteWholeFile(in, c.file);
        // The window of file addresses the image takes.
        uint64_t first = FindFileFormat(c.format)->usesOffset ? c.offset : 0;
        // One past the last file address that fits. For "HCS12X with an offset" the window is
        // 0x7FFF10 to 0xFFFE10: 16 bytes of the first record fall below it and the 32 of the last
        // record above it.
        uint64_t pastLast = first + (uint64_t{ImageSize} - c.bufferStart);
        char window[96];
        std::snprintf(window, sizeof window, "0x%llX 0x%llX",
                      static_cast<unsigned long long>(first),
                      static_cast<unsigned long long>(pastLast));
        ASSERT_EQ(Run("srec_cat " + in + " " + c.srecInput + " -exclude " + window + " -o " + dir +
                      "/outside.s -motorola -address-length=4"),
                  0);
        char shift[48];
        // Moves file addresses to image addresses, by bufferStart - first. The values are
        // unsigned, so the sign is written apart: offset 0x7FFF10 with buffer start 0x100 gives
        // "-offset -0x7FFE10". It stands after -crop because srec_cat applies filters from left to
        // right and the window is in file addresses.
        std::snprintf(shift, sizeof shift, " -offset %s0x%llX", c.bufferStart >= first ? "" : "-",
                      static_cast<unsigned long long>(
                          c.bufferStart >= first ? c.bufferStart - first : first - c.bufferStart));
        ASSERT_EQ(Run("srec_cat " + in + " " + c.srecInput + " -crop " + window + shift + " -o " +
                      dir + "/inside.s -motorola -address-length=4"),
                  0);
        SrecData outside = CountSrecData(ReadWholeFile(dir + "/outside.s"));
        EXPECT_EQ(outside.bytes > 0, c.leavesOut);
        // Of those, what lies beyond the image's top is left out with a warning; what lies below
        // the offset is ignored, as the offset asks.
        std::snprintf(window, sizeof window, "0 0x%llX", static_cast<unsigned long long>(pastLast));
        // The window text has been rewritten to start at 0, so this run must stay after the two
        // that use the full window.
        ASSERT_EQ(Run("srec_cat " + in + " " + c.srecInput + " -exclude " + window + " -o " + dir +
                      "/above.s -motorola -address-length=4"),
                  0);
        SrecData above = CountSrecData(ReadWholeFile(dir + "/above.s"));

        FileOffset = c.offset;
        LoadBufferStart = c.bufferStart;
        LoadReport report;
        ResetStoredExtent();
        ASSERT_EQ(LoadDataFile(nullptr, in, c.format, report), 1) << report.problem;
        EXPECT_EQ(LeftOutBytes, above.bytes);
        // The two counters together must account for all that srec_cat found outside: 32 + 16 = 48
        // for "HCS12X with an offset".
        EXPECT_EQ(LeftOutBytes + BelowOffsetBytes, outside.bytes);
        if (above.bytes > 0) {
            EXPECT_EQ(LeftOutSpan.low, above.low);
            EXPECT_EQ(LeftOutSpan.high, above.high);
        }
        // The whole image is kept, so a byte stored anywhere outside the expected places fails the
        // comparison too.
        std::vector<uint8_t> ours(ImageBuffer, ImageBuffer + ImageSize);

        FillImage(0, ImageLastAddress, 0xFF);
        // inside.s already carries image addresses, so the case's offset and buffer start must not
        // be applied a second time.
        FileOffset = 0;
        LoadBufferStart = 0;
        ASSERT_EQ(LoadDataFile(nullptr, dir + "/inside.s", FormatMotorolaS, report), 1);
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), ImageBuffer)) << "image differs";
    }
}
} // namespace
