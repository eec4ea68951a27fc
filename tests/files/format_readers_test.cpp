// The four readers: the load mapping, what each accepts, ignores and stops at, their messages and
// questions, and bad input (truncated, garbage, overlong, wrong checksums) that must never store
// bytes the file does not hold.
#include "file_test_support.h"

#include <algorithm>

#include "files/file_messages.h"
#include "files/left_out.h"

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
    // Bytes below the offset are what the offset leaves out on purpose: nothing is left out
    // that a warning would name, and the ignored ones are counted apart.
    EXPECT_EQ(LeftOutBytes, 0u);
    EXPECT_EQ(BelowOffsetBytes, 9u);
    EXPECT_EQ(BelowOffsetSpan.low, 0x1000u);
    EXPECT_EQ(CurrentLeftOut(FormatIntelHex, 0x8000, 0x100).leftOutBytes, 0u);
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
        IntelRecord(0x0000, {0x00, 0x02}, 0x04),                              // linear 0x20000
        IntelRecord(0x0020, {0x02}), IntelRecord(0x0000, {0x10, 0x00}, 0x02), // segment 0x1000
        IntelRecord(0x0030, {0x03}), IntelRecord(0x0040, {0x04}, 0x81),
        IntelRecord(0x0000, {0x12, 0x34, 0x56, 0x78}, 0x05), // start address: no effect
        IntelRecord(0x0000, {0x00, 0x00, 0x12, 0x34}, 0x03), // start address: no effect
        ":00000001FF", IntelRecord(0x0050, {0x05}),          // after the end record: not read
    });
    EXPECT_EQ(Read(FormatIntelHex, file), 1);
    EXPECT_EQ(ImageBuffer[0x10], 0x01);
    EXPECT_EQ(ImageBuffer[0x20020], 0x02);
    EXPECT_EQ(ImageBuffer[0x20], 0xFF);
    EXPECT_EQ(ImageBuffer[0x10030], 0x03);
    EXPECT_EQ(ImageBuffer[0x10040], 0x04);
    EXPECT_EQ(ImageBuffer[0x10050], 0xFF);
    EXPECT_TRUE(ui.Boxes().empty());
}

// Segment (02) and linear (04) address records each replace what the other set; data records
// after either land at that base plus their own address, without wrapping at 64 KiB.
TEST_F(Readers, IntelHexSegmentAndLinearAddressesReplaceEachOther) {
    struct Step {
        std::string record;
        uint32_t lands; // where the data byte lands; 0 for an address record
        uint8_t value;
    };
    const Step steps[] = {
        {IntelRecord(0, {0x00, 0x30}, 0x04), 0, 0},    // linear 0x300000
        {IntelRecord(0x0001, {0xA1}), 0x300001, 0xA1}, // a PIC18's configuration byte
        {IntelRecord(0, {0x20, 0x00}, 0x02), 0, 0},    // segment 0x2000: base 0x20000
        {IntelRecord(0xFFFF, {0xA2}), 0x2FFFF, 0xA2},
        {IntelRecord(0, {0x00, 0x7F}, 0x04), 0, 0}, // linear 0x7F0000 replaces it
        {IntelRecord(0x0010, {0xA3}), 0x7F0010, 0xA3},
        {IntelRecord(0, {0xFF, 0xFF}, 0x02), 0, 0},    // segment 0xFFFF: base 0xFFFF0
        {IntelRecord(0xFFFF, {0xA4}), 0x10FFEF, 0xA4}, // no wrap at 1 MiB either
        {IntelRecord(0, {0x00, 0x00}, 0x04), 0, 0},    // back to 0
        {IntelRecord(0x0002, {0xA5}), 0x2, 0xA5},
    };
    std::string file;
    for (const Step &step : steps)
        file += step.record + "\r\n";
    EXPECT_EQ(Read(FormatIntelHex, file + ":00000001FF\r\n"), 1);
    for (const Step &step : steps) {
        if (step.lands != 0) {
            EXPECT_EQ(ImageBuffer[step.lands], step.value) << std::hex << step.lands;
        }
    }
    EXPECT_EQ(ImageBuffer[0x1], 0xFF) << "the configuration byte stays off the reset vector";
    EXPECT_EQ(LeftOutBytes, 0u);
}

// Every byte the image cannot take is counted with its file address, whatever put it outside:
// the file's own addresses, the buffer start or the offset.
TEST_F(Readers, BytesLeftOutAreCountedInEveryFormat) {
    std::string bin300(0x300, '\x5A');
    struct Case {
        const char *name;
        int format;
        std::string file;
        uint32_t offset, bufferStart;
        uint64_t leftOut, low, high;
        bool storedAny;
        uint64_t below = 0; // ignored below the offset
    };
    const Case cases[] = {
        {"Intel HEX above the image", FormatIntelHex,
         Lines({IntelRecord(0, {1, 2}), IntelRecord(0, {0x00, 0x80}, 0x04),
                IntelRecord(0x10, Sequence(16))}),
         0, 0, 16, 0x800010, 0x80001F, true},
        {"Intel HEX straddling the end", FormatIntelHex,
         Lines({IntelRecord(0, {0x00, 0x7F}, 0x04), IntelRecord(0xFFF8, Sequence(16))}), 0, 0, 8,
         0x800000, 0x800007, true},
        {"Intel HEX below the offset", FormatIntelHex,
         Lines({IntelRecord(0x7FF8, Sequence(16)), IntelRecord(0x9000, {1})}), 0x8000, 0, 0, 0, 0,
         true, 8},
        {"Intel HEX pushed out by the buffer start", FormatIntelHex,
         Lines({IntelRecord(0x100, Sequence(32))}), 0, 0x7FFF00, 0x20, 0x100, 0x11F, false},
        {"Motorola S of a banked part", FormatMotorolaS,
         Lines({"S2087FFFFE0102030471", "S206F800001122CE", "S804000000FB"}), 0, 0, 4, 0x800000,
         0xF80001, true},
        {"Motorola S with an offset past it", FormatMotorolaS, Lines({"S1050010AABB85"}), 0x20, 0,
         0, 0, 0, false, 2},
        {"Tektronix near the top", FormatTektronix, Lines({"/010001021203"}), 0, 0x7FFFFF, 1, 0x100,
         0x100, false},
        {"binary past the end", FormatBinary, bin300, 0, 0x7FFF00, 0x200, 0x100, 0x2FF, true},
        {"binary beyond the image", FormatBinary, bin300, 0, 0x800000, 0x300, 0, 0x2FF, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FileOffset = c.offset;
        LoadBufferStart = c.bufferStart;
        LoadReport report;
        EXPECT_EQ(Read(c.format, c.file, &report), 1) << report.problem;
        EXPECT_EQ(LeftOutBytes, c.leftOut);
        EXPECT_EQ(LeftOutSpan.low, c.low);
        EXPECT_EQ(LeftOutSpan.high, c.high);
        EXPECT_EQ(StoredAny != 0, c.storedAny);
        EXPECT_EQ(BelowOffsetBytes, c.below);
        // A load of which nothing landed says so, also when all of it lay below the offset.
        LeftOutFacts facts = CurrentLeftOut(c.format, c.offset, c.bufferStart);
        EXPECT_EQ(facts.leftOutBytes, c.storedAny ? c.leftOut : c.leftOut + c.below);
    }
}

TEST_F(Readers, IntelHexLowerCaseAndLineEnds) {
    // Lower-case digits, LF-only lines, a last line without LF.
    EXPECT_EQ(Read(FormatIntelHex, ":0201000012ab40\n:02010200cdef3f"), 1);
    EXPECT_EQ(ImageBuffer[0x100], 0x12);
    EXPECT_EQ(ImageBuffer[0x101], 0xAB);
    EXPECT_EQ(ImageBuffer[0x102], 0xCD);
    EXPECT_EQ(ImageBuffer[0x103], 0xEF);
}

TEST_F(Readers, IntelHexBadRecordEndsTheLoadAndSaysWhere) {
    struct Case {
        const char *name;
        std::string bad;
        const char *message;
    };
    const Case cases[] = {
        {"wrong checksum", ":0101000012ED", MsgIntelHexChecksum},
        {"odd length: one digit too many", ":01010000012EC", MsgIntelHexChecksum},
        {"garbage in the data", ":01010000zzEC", MsgIntelHexChecksum},
        {"data cut short", ":04010000121314", MsgIntelHexRecordShort},
        {"checksum missing", ":0101000012", MsgIntelHexRecordShort},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LoadReport report;
        // Segment 0x1000: the bad record's address is 0x10100.
        EXPECT_EQ(Read(FormatIntelHex,
                       Lines({IntelRecord(0x10, {0xAA}), IntelRecord(0, {0x10, 0x00}, 0x02), c.bad,
                              IntelRecord(0x20, {0xBB})}),
                       &report),
                  0);
        EXPECT_EQ(report.line, 3u);
        EXPECT_NE(report.problem.find("10100"), std::string::npos) << report.problem;
        EXPECT_EQ(ImageBuffer[0x10], 0xAA);
        // The bad record may have a damaged address: none of its bytes is stored anywhere.
        EXPECT_EQ(StoredHigh, 0x10u);
        EXPECT_EQ(ImageBuffer[0x10020], 0xFF);
        ASSERT_EQ(ui.Boxes().size(), 1u);
        char expected[256];
        std::snprintf(expected, sizeof expected, c.message, 3ul, 0x10100ul);
        EXPECT_EQ(ui.Boxes()[0].text, expected);
        EXPECT_EQ(ui.Boxes()[0].style, MbOk | MbIconWarning);
    }
}

// Records and buffer starts whose image address, taken in 32 bits, wraps round to the bottom
// of the image: every byte of them lies outside it and is dropped.
TEST_F(Readers, TargetsBeyondTheImageNeverWrapToLowAddresses) {
    struct Case {
        const char *fixture;
        int format;
        uint32_t offset, bufferStart;
    };
    const Case cases[] = {
        {"wrap_s3_top.s", FormatMotorolaS, 0, 0x10000},
        {"wrap_ihex.hex", FormatIntelHex, 0, 0xFFFFFF00},
        {"wrap_tek.tek", FormatTektronix, 0, 0xFFFFFFF8},
        {"wrap_s3_top.s", FormatMotorolaS, 0x10, 0x7FFFFF00},
        {"wrap_ihex.hex", FormatIntelHex, 0x80, 0xFFFFFFFF},
        {"wrap_bin.bin", FormatBinary, 0, 0xFFFFFFF8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        SetUp();
        FileOffset = c.offset;
        LoadBufferStart = c.bufferStart;
        std::string file =
            ReadWholeFile(std::string(QV_SOURCE_DIR) + "/tests/files/fixtures/" + c.fixture);
        ASSERT_FALSE(file.empty());
        Read(c.format, file);
        EXPECT_EQ(StoredAny, 0) << std::hex << StoredLow << ".." << StoredHigh;
        EXPECT_EQ(std::count(ImageBuffer, ImageBuffer + ImageSize, 0xFF), ImageSize);
    }
}

TEST_F(Readers, RecordRunningPastTheTopOfTheFileAddressesNeverWraps) {
    // Four bytes from file address 0xFFFFFFFE with that offset: the first ones land at the
    // buffer start and nothing comes round to the image's bottom.
    FileOffset = 0xFFFFFFFE;
    LoadBufferStart = 0x100;
    EXPECT_EQ(Read(FormatMotorolaS, Lines({"S309FFFFFFFE1122334451"})), 1);
    EXPECT_EQ(ImageBuffer[0x100], 0x11);
    EXPECT_EQ(ImageBuffer[0x101], 0x22);
    EXPECT_EQ(StoredLow, 0x100u);
    EXPECT_EQ(ImageBuffer[0], 0xFF);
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
