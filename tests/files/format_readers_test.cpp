// The four readers: the load mapping, what each accepts, ignores and stops at, their messages and
// questions, and bad input (truncated, garbage, overlong, wrong checksums) that must never store
// bytes the file does not hold.
#include "file_test_support.h"

#include "files/file_messages.h"

namespace {
class Readers : public FileTest {};

// An Intel HEX data record for `bytes` at `address`, with a correct checksum.
std::string IntelRecord(unsigned address, const std::vector<uint8_t> &bytes, unsigned type = 0) {
    char head[16];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), address,
                  type);
    std::string text = head;
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    for (uint8_t b : bytes) {
        char h[3];
        std::snprintf(h, sizeof h, "%02X", b);
        text += h;
        sum += b;
    }
    char c[3];
    std::snprintf(c, sizeof c, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + c;
}

std::vector<uint8_t> Sequence(int count, int first = 0) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(static_cast<uint8_t>(first + i));
    return v;
}

TEST_F(Readers, MappingWithOffsetAndBufferStart) {
    FileOffset = 0x8000;
    LoadBufferStart = 0x100;
    EXPECT_EQ(Read(FormatIntelHex,
                   Lines({IntelRecord(0x8010, {0xAB}), IntelRecord(0x7FF8, Sequence(16, 0x40)),
                          IntelRecord(0x1000, {0x77}), ":00000001FF"})),
              1);
    EXPECT_EQ(ImageBuffer[0x110], 0xAB);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ImageBuffer[0x100 + i], 0x48 + i);
    EXPECT_EQ(ImageBuffer[0xFF], 0xFF);
    // The record below the offset stored nothing anywhere.
    EXPECT_EQ(StoredLow, 0x100u);
    EXPECT_EQ(StoredHigh, 0x110u);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(Readers, BytesBeyondTheImageAreDroppedButChecksummed) {
    LoadBufferStart = 0x7FFFF8;
    // 16 bytes from 0x7FFFF8: 8 land, 8 are dropped; the good checksum lets the next record in.
    EXPECT_EQ(
        Read(FormatIntelHex, Lines({IntelRecord(0, Sequence(16, 1)), IntelRecord(2, {0x99})})), 1);
    EXPECT_EQ(ImageBuffer[0x7FFFF8], 1);
    EXPECT_EQ(ImageBuffer[0x7FFFFF], 8);
    EXPECT_EQ(ImageBuffer[0x7FFFFA], 0x99);
}

TEST_F(Readers, IntelHexRecordTypes) {
    std::string file = Lines({
        "comment line passed over", "", IntelRecord(0x0010, {0x01}),
        IntelRecord(0x0000, {0x20, 0x00}, 0x04), // linear address: no effect
        IntelRecord(0x0020, {0x02}), IntelRecord(0x0000, {0x10, 0x00}, 0x02), // segment 0x1000
        IntelRecord(0x0030, {0x03}), IntelRecord(0x0040, {0x04}, 0x81),
        IntelRecord(0x0000, {0x12, 0x34, 0x56, 0x78}, 0x05), ":00000001FF",
        IntelRecord(0x0050, {0x05}), // after the end record: not read
    });
    EXPECT_EQ(Read(FormatIntelHex, file), 1);
    EXPECT_EQ(ImageBuffer[0x10], 0x01);
    EXPECT_EQ(ImageBuffer[0x20], 0x02);
    EXPECT_EQ(ImageBuffer[0x10030], 0x03);
    EXPECT_EQ(ImageBuffer[0x10040], 0x04);
    EXPECT_EQ(ImageBuffer[0x10050], 0xFF);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(Readers, IntelHexLowerCaseAndLineEnds) {
    // Lower-case digits, LF-only lines, a last line without LF.
    EXPECT_EQ(Read(FormatIntelHex, ":0201000012ab40\n:02010200cdef3f"), 1);
    EXPECT_EQ(ImageBuffer[0x100], 0x12);
    EXPECT_EQ(ImageBuffer[0x101], 0xAB);
    EXPECT_EQ(ImageBuffer[0x102], 0xCD);
    EXPECT_EQ(ImageBuffer[0x103], 0xEF);
}

TEST_F(Readers, IntelHexBadRecordsEndTheLoadSilently) {
    struct Case {
        const char *name;
        std::string bad;
        uint8_t at100; // what the bad record leaves at 0x100
    };
    const Case cases[] = {
        {"wrong checksum: stored, then the end", ":0101000012ED", 0x12},
        {"odd length: one digit too many", ":01010000012EC", 0x01},
        {"data cut short", ":04010000121314", 0xFF},
        {"checksum missing", ":0101000012", 0xFF},
        {"garbage in the data", ":01010000zzEC", 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LoadReport report;
        EXPECT_EQ(Read(FormatIntelHex,
                       Lines({IntelRecord(0x10, {0xAA}), c.bad, IntelRecord(0x20, {0xBB})}),
                       &report),
                  0);
        EXPECT_EQ(report.line, 2u);
        EXPECT_EQ(ImageBuffer[0x10], 0xAA);
        EXPECT_EQ(ImageBuffer[0x100], c.at100);
        EXPECT_EQ(ImageBuffer[0x20], 0xFF);
        EXPECT_TRUE(ui.Boxes().empty());
    }
}

TEST_F(Readers, OverlongLinesNeverOverrunAndTheNextLineStaysInStep) {
    // A comment longer than the buffer, then a record: the record is read.
    std::string longComment(5000, 'x');
    EXPECT_EQ(Read(FormatIntelHex, Lines({longComment, IntelRecord(0x10, {0x5A})})), 1);
    EXPECT_EQ(ImageBuffer[0x10], 0x5A);
    // An overlong record line: its first record is taken from the kept bytes.
    std::string longRecord = IntelRecord(0x20, {0x6B}) + std::string(3000, '0');
    EXPECT_EQ(Read(FormatIntelHex, Lines({longRecord, IntelRecord(0x30, {0x7C})})), 1);
    EXPECT_EQ(ImageBuffer[0x20], 0x6B);
    EXPECT_EQ(ImageBuffer[0x30], 0x7C);
}

TEST_F(Readers, ShortRecordAfterLongOneSeesNoStaleText) {
    // The second line claims 16 bytes but holds 1; the first line's text must not fill the gap.
    std::string first = IntelRecord(0x10, Sequence(32, 0x30));
    EXPECT_EQ(Read(FormatIntelHex, Lines({first, ":10004000"})), 0);
    EXPECT_EQ(ImageBuffer[0x40], 0xFF);
}

TEST_F(Readers, MotorolaSDataRecordsAndPassedOverTypes) {
    std::string file = Lines({
        "S00600004844521B", // header
        "S1040010AA41",     // S1 at 0x0010
        "S205010020BB1E",   // S2 at 0x010020
        "S30602000030CCFB", // S3 at 0x02000030: beyond the image, dropped
        "S5030003F9",       // count
        "S9030000FC",
        "S1040050DDCE", // after the end: not read
    });
    LoadBufferStart = 0;
    EXPECT_EQ(Read(FormatMotorolaS, file), 1);
    EXPECT_EQ(ImageBuffer[0x10], 0xAA);
    EXPECT_EQ(ImageBuffer[0x10020], 0xBB);
    EXPECT_EQ(ImageBuffer[0x50], 0xFF);
    EXPECT_TRUE(ui.Boxes().empty()) << ui.Boxes()[0].text;
}

TEST_F(Readers, MotorolaSThirtyTwoBitAddressThroughTheMapping) {
    FileOffset = 0x02000000;
    EXPECT_EQ(Read(FormatMotorolaS, Lines({"S30602000030CCFB"})), 1);
    EXPECT_EQ(ImageBuffer[0x30], 0xCC);
}

TEST_F(Readers, MotorolaSFormatMessagesEndTheLoad) {
    struct Case {
        std::string bad;
        const char *message;
    };
    const Case cases[] = {
        {"\x1A", MsgWrongFormatEof},          {"", MsgWrongFormatCr},
        {"s1040010AA41", MsgWrongFormatNotS}, {"garbage", MsgWrongFormatNotS},
        {"S1040010AA", MsgWrongFormatCr}, // checksum cut off
        {"S1020010", MsgWrongFormatCr},   // count too small for the address
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bad);
        SetUp();
        EXPECT_EQ(Read(FormatMotorolaS, Lines({"S1040010AA41", c.bad, "S1040020BB20"})), 0);
        ASSERT_EQ(ui.Boxes().size(), 1u) << ui.Boxes()[1].text;
        EXPECT_EQ(ui.Boxes()[0].text, c.message);
        EXPECT_EQ(ui.Boxes()[0].style, MbOk | MbIconWarning);
        EXPECT_EQ(ImageBuffer[0x10], 0xAA);
        EXPECT_EQ(ImageBuffer[0x20], 0xFF);
    }
}

TEST_F(Readers, MotorolaSWrittenFileReadsBackToItsEndMarker) {
    for (uint32_t a = 0; a < 100; ++a)
        ImageBuffer[0x200 + a] = static_cast<uint8_t>(a);
    std::string file = Write(FormatMotorolaS, 0x200, 0x263);
    FillImage(0, ImageLastAddress, 0xFF);
    // The reader stops at S8 and never reaches the 0x1A after it.
    EXPECT_EQ(Read(FormatMotorolaS, file), 1);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(ImageBuffer[0x263], 99);
    // Without an end record the 0x1A is reported.
    std::string noEnd = file.substr(0, file.find("S8")) + "\x1A";
    EXPECT_EQ(Read(FormatMotorolaS, noEnd), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, MsgWrongFormatEof);
}

TEST_F(Readers, MotorolaSChecksumMismatchIsAskedBeforeStoring) {
    std::string file = Lines({"S1040010AA42", "S1040020BB20"});
    ui.ScriptAnswers({IdNo});
    LoadReport report;
    EXPECT_EQ(Read(FormatMotorolaS, file, &report), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, MsgChecksumRetry);
    EXPECT_EQ(ui.Boxes()[0].style, MbYesNo | MbIconWarning);
    EXPECT_EQ(ImageBuffer[0x10], 0xFF);
    EXPECT_EQ(ImageBuffer[0x20], 0xFF);
    EXPECT_EQ(report.line, 1u);

    SetUp();
    ui.ScriptAnswers({IdYes});
    EXPECT_EQ(Read(FormatMotorolaS, file), 1);
    EXPECT_EQ(ImageBuffer[0x10], 0xAA);
    EXPECT_EQ(ImageBuffer[0x20], 0xBB);
}

TEST_F(Readers, TektronixRecordsAndBufferStart) {
    for (uint32_t a = 0x100; a <= 0x1FF; ++a)
        ImageBuffer[a] = static_cast<uint8_t>(a * 3);
    std::string file = Write(FormatTektronix, 0x100, 0x1FF);
    FillImage(0, ImageLastAddress, 0xFF);
    LoadBufferStart = 0x1000;
    EXPECT_EQ(Read(FormatTektronix, file + "/00000000\r\n"), 1);
    for (uint32_t a = 0x100; a <= 0x1FF; ++a)
        ASSERT_EQ(ImageBuffer[0x1000 + a], static_cast<uint8_t>(a * 3));
    EXPECT_EQ(ImageBuffer[0x10FF], 0xFF);
    EXPECT_EQ(ImageBuffer[0x1200], 0xFF);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(Readers, TektronixOffsetIsIgnoredWithOneWarning) {
    FileOffset = 0x4000;
    EXPECT_EQ(Read(FormatTektronix, Lines({"/010001021203", "/010101031304"})), 1);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, MsgOffsetIgnored);
    EXPECT_EQ(ImageBuffer[0x100], 0x12);
    EXPECT_EQ(ImageBuffer[0x101], 0x13);
}

TEST_F(Readers, TektronixQuestions) {
    struct Case {
        const char *name;
        std::string record;
        int answer;
        const char *question;
        uint8_t at100;
        uint8_t at200; // the next record, read only when the load goes on
        int result;
    };
    const Case cases[] = {
        {"header wrong, No", "/010001031203", IdNo, MsgHeaderCheckWrong, 0xFF, 0xFF, 0},
        {"header wrong, Yes", "/010001031203", IdYes, MsgHeaderCheckWrong, 0x12, 0x34, 1},
        {"data wrong, No", "/010001021204", IdNo, MsgChecksumRetry, 0x12, 0xFF, 0},
        {"data wrong, Yes", "/010001021204", IdYes, MsgChecksumRetry, 0x12, 0x34, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ui.ScriptAnswers({c.answer});
        EXPECT_EQ(Read(FormatTektronix, Lines({c.record, "/020001033407"})), c.result);
        ASSERT_EQ(ui.Boxes().size(), 1u) << ui.Boxes()[1].text;
        EXPECT_EQ(ui.Boxes()[0].text, c.question);
        EXPECT_EQ(ui.Boxes()[0].style, MbYesNo | MbIconWarning);
        EXPECT_EQ(ImageBuffer[0x100], c.at100);
        EXPECT_EQ(ImageBuffer[0x200], c.at200);
    }
}

TEST_F(Readers, TektronixFormatErrors) {
    for (std::string bad : {std::string(""), std::string("garbage"), std::string("/020001033")}) {
        SCOPED_TRACE(bad);
        SetUp();
        EXPECT_EQ(Read(FormatTektronix, Lines({"/010001021203", bad, "/020001033407"})), 0);
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, MsgWrongFormat);
        EXPECT_EQ(ImageBuffer[0x100], 0x12);
        EXPECT_EQ(ImageBuffer[0x200], 0xFF);
    }
}

TEST_F(Readers, BinaryPlacement) {
    std::string file;
    for (int i = 0; i < 256; ++i)
        file += static_cast<char>(i);
    LoadBufferStart = 0x1000;
    EXPECT_EQ(Read(FormatBinary, file), 1);
    EXPECT_EQ(ImageBuffer[0xFFF], 0xFF);
    EXPECT_EQ(ImageBuffer[0x1000], 0x00);
    EXPECT_EQ(ImageBuffer[0x10FE], 0xFE);
    EXPECT_EQ(ImageBuffer[0x1100], 0xFF);

    SetUp();
    LoadBufferStart = 0x7FFFF0;
    EXPECT_EQ(Read(FormatBinary, file.substr(0, 32)), 1);
    EXPECT_EQ(ImageBuffer[0x7FFFF0], 0);
    EXPECT_EQ(ImageBuffer[0x7FFFFF], 15);
    EXPECT_TRUE(ui.Boxes().empty());

    SetUp();
    FileOffset = 0x10;
    EXPECT_EQ(Read(FormatBinary, "\x01\x02"), 1);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, MsgOffsetIgnored);
    EXPECT_EQ(ImageBuffer[0], 1);

    SetUp();
    LoadBufferStart = 0x800000; // beyond the image: nothing lands, nothing breaks
    EXPECT_EQ(Read(FormatBinary, file), 1);
    EXPECT_EQ(StoredAny, 0);
}

TEST_F(Readers, GarbageNeverCrashesAnyReader) {
    // Random bytes with record starters sprinkled in: every reader ends, nothing is out of place.
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245 + 12345;
        char c = static_cast<char>(seed >> 16);
        if (i % 97 == 0)
            c = "S:/\n"[(seed >> 8) & 3];
        garbage += c;
    }
    for (const FileFormatEntry &entry : FileFormats) {
        int format = entry.id;
        SetUp();
        ui.ScriptAnswers(std::vector<int>(100000, IdYes));
        LoadBufferStart = 0x7FFF00;
        Read(format, garbage);
        if (StoredAny) {
            EXPECT_GE(StoredLow, 0x7FFF00u);
            EXPECT_LE(StoredHigh, ImageLastAddress);
        }
    }
}
} // namespace
