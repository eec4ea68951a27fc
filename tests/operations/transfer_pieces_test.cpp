// The pure pieces of the transfers and streams, case by case: layouts, block headers, reply codes,
// record text, the Quorvel-11 record sequence, the bank plan, the error texts and progress texts.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "operations/banks/bank_plan.h"
#include "operations/banks/block_header.h"
#include "operations/quorvel11/hex_record.h"
#include "operations/frame/programmer_errors.h"
#include "operations/quorvel11/record_stream.h"
#include "operations/frame/reply_fields.h"
#include "operations/banks/transfer_form.h"
#include "operations/frame/transfer_layout.h"
#include "operations/frame/transfer_progress.h"

namespace {
// Appending one value at a time keeps zero bytes, at which a string made from a plain literal
// would end. Taking int lets callers write values above 7F without a cast.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Walks a layout as a transfer would: the count is of bytes moved, the span of image bytes they
// are spread over. Layout 1 with count 3 has span 6, so the walk yields 1, 3 and 5 and stops at 7.
std::vector<uint32_t> UsedOffsets(int layout, uint32_t count) {
    std::vector<uint32_t> used;
    const uint32_t n = LayoutSpan(layout, count);
    for (uint32_t at = FirstLayoutOffset(layout); at < n; at = NextLayoutOffset(layout, at))
        used.push_back(at);
    return used;
}

TEST(TransferLayout, EachLayoutSelectsItsImageOffsets) {
    struct Case {
        int rangeMode, wordDevice;
        uint32_t count;
        uint32_t span;
        // Mode 0 takes consecutive bytes. Modes 1 and 2 take the odd and even bytes, or on a word
        // device the upper and lower pair of every four, so their span is twice the count.
        std::vector<uint32_t> offsets;
    } cases[] = {
        {0, 0, 4, 4, {0, 1, 2, 3}}, {1, 0, 3, 6, {1, 3, 5}},    {2, 0, 3, 6, {0, 2, 4}},
        {0, 1, 4, 4, {0, 1, 2, 3}}, {1, 1, 4, 8, {2, 3, 6, 7}}, {2, 1, 6, 12, {0, 1, 4, 5, 8, 9}},
    };
    for (const Case &c : cases) {
        const int t = TransferLayout(c.rangeMode, c.wordDevice);
        SCOPED_TRACE(t);
        // The layout number packs both inputs: mode 1 on a word device is 1 + 3 * 1 = 4. Other
        // tests here pass these numbers directly.
        EXPECT_EQ(c.rangeMode + 3 * c.wordDevice, t);
        EXPECT_EQ(c.span, LayoutSpan(t, c.count));
        EXPECT_EQ(c.offsets, UsedOffsets(t, c.count));
    }
}

// Start plus length may reach 800000 but not pass it, so the last byte, 7FFFFF, can be taken alone
// but not with a second one. An empty span is refused too.
TEST(TransferLayout, SpanMustStayInsideTheImage) {
    EXPECT_TRUE(SpanFitsImage(0, 0x800000));
    EXPECT_TRUE(SpanFitsImage(0x7FFFFF, 1));
    EXPECT_FALSE(SpanFitsImage(0x7FFFFF, 2));
    EXPECT_FALSE(SpanFitsImage(0x800000, 1));
    EXPECT_FALSE(SpanFitsImage(0, 0));
}

TEST(BlockHeader, FirstFollowingAndEndHeaders) {
    uint8_t header[6];
    MakeFirstHeader(header, 0x12345, 10);
    // The address goes high byte first, then the count, then the low byte of the sum of the five
    // before it: 41 + 01 + 23 + 45 + 0A = B4.
    EXPECT_EQ(Bytes({0x41, 0x01, 0x23, 0x45, 0x0A, 0xB4}), std::string(header, header + 6));
    MakeNextHeader(header, 0);
    // A count of 0 is built without complaint, although UploadHeaderAnswer answers these same six
    // bytes with 'P' in the next test.
    EXPECT_EQ(Bytes({0x45, 0x30, 0x30, 0x30, 0x00, 0xD5}), std::string(header, header + 6));
    MakeEndHeader(header);
    // The sum is 11D here, of which only the low byte 1D is kept.
    EXPECT_EQ(Bytes({0x46, 0x45, 0x4E, 0x44, 0x00, 0x1D}), std::string(header, header + 6));
}

TEST(BlockHeader, AnswersToUploadHeaders) {
    struct Case {
        std::string header;
        // The sum is judged before the kind: a wrong one gives 'S' even for an end header. With
        // the sum right, 'G' accepts a data header, 'P' refuses the form, and 0 stands for the end
        // header, which gets no letter.
        uint8_t answer;
    } cases[] = {
        {Bytes({0x41, 0x01, 0x23, 0x45, 0x0A, 0xB4}), 'G'},
        {Bytes({0x41, 0x01, 0x23, 0x45, 0x0A, 0xB5}), 'S'}, // wrong sum, whatever its kind
        {Bytes({0x46, 0x45, 0x4E, 0x44, 0x00, 0x1E}), 'S'},
        {Bytes({0x45, 0x30, 0x30, 0x30, 0xFF, 0xD4}), 'G'},
        {Bytes({0x45, 0x30, 0x30, 0x30, 0x00, 0xD5}), 'P'}, // a data header without data
        {Bytes({0x45, 0x30, 0x30, 0x31, 0x01, 0xD7}), 'P'}, // not "000"
        {Bytes({0x58, 0x30, 0x30, 0x30, 0x01, 0xE9}), 'P'}, // unknown kind
        {Bytes({0x46, 0x45, 0x4E, 0x44, 0x00, 0x1D}), 0},   // end header
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        EXPECT_EQ(c.answer, UploadHeaderAnswer(reinterpret_cast<const uint8_t *>(c.header.data())));
    }
}

TEST(ReplyFields, SuccessCodesAndPositions) {
    EXPECT_EQ(1, ReplyCodeOk("00\r\n"));
    EXPECT_EQ(1, ReplyCodeOk("01:1234\r\n"));
    EXPECT_EQ(0, ReplyCodeOk("02\r\n"));
    EXPECT_EQ(0, ReplyCodeOk("10:00100,FF\r\n"));
    // A line with no status is no success, and a short line's status ends with the line (the
    // buffer's stale "00" after it must not count).
    EXPECT_EQ(0, ReplyCodeOk("\r\n"));
    EXPECT_EQ(0, ReplyCodeOk(""));
    // The literal is split because an octal escape takes up to three digits: written in one piece,
    // "\000" would be a single NUL and the stale status would be gone.
    char stale[] = "\0"
                   "00\r\n";
    EXPECT_EQ(0, ReplyCodeOk(stale));
    // Only two digits are a status: a digit lost on the line is a damaged reply, not a success.
    EXPECT_EQ(0, ReplyCodeOk("0\r\n"));
    EXPECT_EQ(0, ReplyCodeOk("0\x01\r\n"));
    // Two good digits are not enough without the line end, since the line may have been cut off.
    EXPECT_EQ(0, ReplyCodeOk("00"));
    ReplyLine line = CopyReply("RW OK  SUM:1234\r\n");
    EXPECT_TRUE(ReplyHasAt(line, 3, "OK"));
    EXPECT_FALSE(ReplyHasAt(line, 3, "NG"));
    // Position 3 lies past the end of this reply, so it must count as no match instead of reading
    // beyond the text.
    EXPECT_FALSE(ReplyHasAt(CopyReply("RW"), 3, "OK"));
}

// The Quorvel-11's closing success: its own line, whole, and nothing damaged in it.
TEST(ReplyFields, Quorvel11StreamSuccessIsAWholeLine) {
    struct Case {
        std::string reply;
        char letter;
        bool ok;
    };
    // The expected letter is the second character of the line, which ties a success to its own
    // stream. The reply with a NUL inside is given its length, 17, so that the string does not end
    // there; its literal is split to keep the 4 out of the octal escape.
    const Case cases[] = {
        {"RW OK  SUM:1234\r\n", 'W', true},
        {"RP OK  1234\r\n", 'P', true},
        {"RC OK\r\n", 'C', true},
        {"RW OK  SUM:1234\r\n", 'C', false}, // another stream's line
        {"RW NG  01234 5A 00\r\n", 'W', false},
        {std::string("RW OK  SUM:12\0"
                     "4\r\n",
                     17),
         'W', false},
        {"RW OK  SUM:1234\n", 'W', false},
        {"xW OK  SUM:1234\r\n", 'W', false},
        {"RW\x01OK  SUM:1234\r\n", 'W', false},
        {"", 'W', false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reply));
        EXPECT_EQ(c.ok, Quorvel11StreamOk(c.reply, c.letter));
    }
}

// Each model has its own first firmware with the block form, 135 for model 22 and 157 for model
// 33. Model 11 is refused even at 200, so the firmware number alone cannot decide.
TEST(TransferForm, BlockFormFromTheFirmwareThatHasIt) {
    EXPECT_FALSE(UsesBlockForm(22, 134));
    EXPECT_TRUE(UsesBlockForm(22, 135));
    EXPECT_FALSE(UsesBlockForm(33, 156));
    EXPECT_TRUE(UsesBlockForm(33, 157));
    EXPECT_TRUE(UsesBlockForm(33, 158));
    EXPECT_FALSE(UsesBlockForm(11, 200));
}

TEST(HexRecord, TextAndBinaryRecords) {
    const uint8_t data[2] = {0xAB, 0xCD};
    std::string out;
    EXPECT_EQ(1, FormatHexRecord(out, 2, 0x0100, 0, data));
    // The check byte brings the sum of all record bytes to zero: 02 + 01 + 00 + 00 + AB + CD =
    // 17B, and 100 - 7B = 85.
    EXPECT_EQ(":02010000ABCD85\r\n", out);
    out.clear();
    // An address above FFFF does not fit the record's four digits. The call returns 0 and leaves
    // the output untouched, so nothing half-made can be sent.
    EXPECT_EQ(0, FormatHexRecord(out, 2, 0x10000, 0, data));
    EXPECT_EQ("", out);
    AppendBinaryRecord(out, 2, 0x0100, 0, data);
    // The binary form has the same fields and check byte as the text form, but raw, and keeps the
    // CR LF.
    EXPECT_EQ(Bytes({0x3A, 0x02, 0x01, 0x00, 0x00, 0xAB, 0xCD, 0x85, 0x0D, 0x0A}), out);
    out.clear();
    const uint8_t segment[2] = {0x10, 0x00};
    AppendBinaryRecord(out, 2, 0, 2, segment);
    EXPECT_EQ(Bytes({0x3A, 0x02, 0x00, 0x00, 0x02, 0x10, 0x00, 0xEC, 0x0D, 0x0A}), out);
    out.clear();
    EXPECT_EQ(1, FormatHexRecord(out, 2, 0, 2, segment));
    // The ready-made constant has to stay equal to what the formatter builds from the same segment
    // bytes.
    EXPECT_EQ(SegmentRecordText, out);
}

TEST(HexRecord, ParsedLines) {
    struct Case {
        const char *line;
        // An accepted line returns its type times 100 hexadecimal plus its data count: 202 is type
        // 2 with two bytes, 100 the end record with none. A refused line returns 0.
        int result;
        uint32_t address;
        std::string data;
    } cases[] = {
        {":02010000ABCD85\r\n", 0x002, 0x0100, "\xAB\xCD"},
        {":020000021000EC\r\n", 0x202, 0, "\x10\x00"},
        {":00000001FF\r\n", 0x100, 0, ""},
        {":02010000abcd85\r\n", 0, 0, ""}, // lower-case digits count as zeros: wrong check
        {":02010000ABCD86\r\n", 0, 0, ""}, // wrong check
        {":02010000ABCD\r\n", 0, 0, ""},   // shorter than its count says
        {"02010000ABCD85\r\n", 0, 0, ""},  // no colon
        {"RR NG  00100\r\n", 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The parser writes the decoded data over the start of the line, so each case needs a
        // writable copy with room to spare.
        char line[112] = {};
        std::strcpy(line, c.line);
        // A value no case expects, so that an address of 0 has to come from the parser.
        uint32_t address = 0xDEAD;
        EXPECT_EQ(c.result, ParseHexRecord(line, address));
        if (c.result) {
            EXPECT_EQ(c.address, address);
            EXPECT_EQ(c.data, std::string(line, c.data.size()));
        }
    }
}

// The records of a stream, each as (text, percent).
std::vector<std::pair<std::string, int>> Stream(uint32_t start, uint32_t end, bool binary) {
    static std::vector<uint8_t> image(0x20000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    // The offset of 100 still leaves room in the array for the highest address used here, 10010.
    RecordStream stream(image.data() + 0x100, 0, start, end, binary);
    std::vector<std::pair<std::string, int>> pieces;
    StreamPiece piece;
    // The same piece is filled again by every call to Next, so its bytes are copied out before the
    // loop goes on.
    while (stream.Next(piece))
        pieces.push_back({piece.bytes, piece.percent});
    return pieces;
}

TEST(RecordStream, RecordsSegmentAndEnd) {
    auto pieces = Stream(0, 0x1F, false);
    ASSERT_EQ(2u, pieces.size());
    // A full text record of 32 bytes: colon 1, count 2, address 4, type 2, data 64, check 2 and CR
    // LF 2 make 77 characters.
    EXPECT_EQ(77u, pieces[0].first.size());
    EXPECT_EQ(":20000000", pieces[0].first.substr(0, 9));
    EXPECT_EQ(-1, pieces[0].second); // the last record shows no percentage
    // The whole piece is compared, so the text end record carries no CR LF, unlike the binary one
    // in the next test.
    EXPECT_EQ(":00000001FF", pieces[1].first);

    pieces = Stream(0, 0x20, false);
    ASSERT_EQ(3u, pieces.size());
    // The range has 33 bytes, sent as 32 and 1. The first record already shows 100, which agrees
    // with 32 measured against end minus start; against all 33 bytes it would be 96.
    EXPECT_EQ(100, pieces[0].second);
    EXPECT_EQ(":01002000", pieces[1].first.substr(0, 9));

    // A record must not cross a 64K boundary: 16 bytes go out up to FFFF, then a segment record
    // (1000 times 16 is 10000), and the record addresses start again at 0000.
    pieces = Stream(0xFFF0, 0x1000F, false);
    ASSERT_EQ(4u, pieces.size());
    EXPECT_EQ(":10FFF000", pieces[0].first.substr(0, 9));
    EXPECT_EQ(":020000021000EC\r\n", pieces[1].first);
    EXPECT_EQ(":10000000", pieces[2].first.substr(0, 9));
    EXPECT_EQ(":00000001FF", pieces[3].first);

    // A range that starts beyond the first 64K needs the segment record before any data.
    pieces = Stream(0x10000, 0x10001, false);
    ASSERT_EQ(3u, pieces.size());
    EXPECT_EQ(":020000021000EC\r\n", pieces[0].first);
    EXPECT_EQ(":02000000", pieces[1].first.substr(0, 9));

    pieces = Stream(0x1234, 0x1234, false); // a single address: one byte, no division
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(":01123400", pieces[0].first.substr(0, 9));
    EXPECT_EQ(-1, pieces[0].second);
}

TEST(RecordStream, BinaryFormLengths) {
    auto pieces = Stream(0xFFD0, 0x10010, true);
    // FFD0 to 10010 splits into 32 bytes, 16 bytes up to the boundary, the segment record, the
    // remaining 17 bytes and the end record.
    ASSERT_EQ(5u, pieces.size());
    // Eight bytes surround the data of a binary record: colon, count, two for the address, type,
    // check, CR and LF. With 32 data bytes that is 40.
    EXPECT_EQ(40u, pieces[0].first.size());
    EXPECT_EQ(16u + 8, pieces[1].first.size()); // cut short by the segment change
    EXPECT_EQ(Bytes({0x3A, 0x02, 0x00, 0x00, 0x02, 0x10, 0x00, 0xEC, 0x0D, 0x0A}), pieces[2].first);
    EXPECT_EQ(17u + 8, pieces[3].first.size());
    EXPECT_EQ(Bytes({0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x0D, 0x0A}), pieces[4].first);
    EXPECT_EQ(Bytes({0x3A, 0x20, 0xFF, 0xD0, 0x00}), pieces[0].first.substr(0, 5));
}

// The end is inclusive, so 1FFFF is the last address that fits. A start past the end is refused,
// and so is a range whose image part runs out: 7FFF80 plus 100 bytes ends at 800080, past the
// image's 800000.
TEST(RecordStream, RangesAQuorvel11CanCarry) {
    EXPECT_TRUE(StreamRangeFits(0, 0x1FFFF, 0));
    EXPECT_FALSE(StreamRangeFits(0, 0x20000, 0));
    EXPECT_FALSE(StreamRangeFits(0x10, 0x0F, 0));
    EXPECT_FALSE(StreamRangeFits(0, 0xFF, 0x7FFF80));
}

TEST(BankPlan, BanksOfTheRange) {
    struct Case {
        uint32_t start, end, bufferStart;
        int mode;
        uint8_t code;
        int word;
        // In the order of BankStep: bank, first and last device address, first and last programmer
        // address, image start. Banks hold 40000 device addresses and each begins again at 0. A
        // word device has two bytes per address, so its programmer addresses run from twice the
        // first to twice the last plus one: 10 alone becomes 20 to 21.
        std::vector<BankStep> banks;
    } cases[] = {
        {0,
         0xFFFFF,
         0,
         0,
         0xC0,
         1,
         {{1, 0, 0x3FFFF, 0, 0x7FFFF, 0},
          {2, 0, 0x3FFFF, 0, 0x7FFFF, 0x80000},
          {3, 0, 0x3FFFF, 0, 0x7FFFF, 0x100000},
          {4, 0, 0x3FFFF, 0, 0x7FFFF, 0x180000}}},
        {0x3FF00,
         0x400FF,
         0x1000,
         0,
         0xB0,
         1,
         {{1, 0x3FF00, 0x3FFFF, 0x7FE00, 0x7FFFF, 0x1000}, {2, 0, 0xFF, 0, 0x1FF, 0x1200}}},
        {0x3FF00,
         0x400FF,
         0x1000,
         1,
         0xB0,
         1,
         {{1, 0x3FF00, 0x3FFFF, 0x7FE00, 0x7FFFF, 0x1000}, {2, 0, 0xFF, 0, 0x1FF, 0x1400}}},
        {0x100, 0x1FF, 0x8000, 2, 0x40, 0, {{1, 0x100, 0x1FF, 0x100, 0x1FF, 0x8000}}},
        {0x10, 0x10, 0, 0, 0x90, 1, {{1, 0x10, 0x10, 0x20, 0x21, 0}}},
    };
    for (const Case &c : cases) {
        // The code is cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << std::hex << c.start << "-" << c.end << " code "
                                        << int(c.code) << " mode " << c.mode);
        BankPlan plan = PlanBanks(c.start, c.end, c.bufferStart, c.mode, c.code, c.word);
        EXPECT_EQ(TransferLayout(c.mode, c.word), plan.layout);
        // This must end the test on a mismatch, as the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(c.banks.size(), plan.banks.size());
        for (size_t i = 0; i < c.banks.size(); ++i) {
            const BankStep &want = c.banks[i], &got = plan.banks[i];
            EXPECT_EQ(want.bank, got.bank);
            EXPECT_EQ(want.deviceFirst, got.deviceFirst);
            EXPECT_EQ(want.deviceLast, got.deviceLast);
            EXPECT_EQ(want.programmerFirst, got.programmerFirst);
            EXPECT_EQ(want.programmerLast, got.programmerLast);
            // The next bank's image start moves on by the span of the bank before. In the split
            // range, 100 words are 200 bytes, so 1000 becomes 1200 in mode 0, but 1400 in mode 1,
            // which uses every other pair of bytes.
            EXPECT_EQ(want.imageStart, got.imageStart);
        }
    }
}

TEST(ProgrammerErrors, RepliesOfTheBufferedModels) {
    struct Case {
        const char *reply;
        // Code 10 has two fields, and its text ends in a line feed with no device line; codes 11
        // and 12 have three. Addresses of five or six digits and data of two or four are shown as
        // they came.
        std::string text;
    } cases[] = {
        {"10:01234,5A\r\n", "Blank Error\nADDRESS=01234\nBUFFER-DATA=5A\n"},
        {"11:01234,5A,00\r\n", "Write Error\nADDRESS=01234\nBUFFER-DATA=5A\nDEVICE-DATA=00"},
        {"12:3FFFF,ABCD,1234\r\n",
         "Verify Error\nADDRESS=3FFFF\nBUFFER-DATA=ABCD\nDEVICE-DATA=1234"},
        {"12:000123,ABCD,12\r\n", "Verify Error\nADDRESS=000123\nBUFFER-DATA=ABCD\nDEVICE-DATA=12"},
        {"13\r\n", "Do Not Access Buffer"},
        {"14\r\n", "You Do Not Select Device"},
        {"15\r\n", "This Device can't be Erased Electrically"},
        {"16\r\n", "It Failed in the Electric Erase"},
        {"20\r\n", "Parameter Error(SYSTEM)"},
        {"21\r\n", "This Deivce is No Support(SYSTEM)"},
        {"22\r\n", "Command Error(SYSTEM)"},
        {"30\r\n", "Sum Check ErrorSYSTEM)"},
        {"31\r\n", ""},
        {"32\r\n", "Communication Time Out(SYSTEM)"},
        {"33\r\n", "Reference data aren't found"},
        {"34\r\n", "You Selected Cancel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(c.text, ProgrammerErrorText(c.reply));
    }
    ProgrammerErrorFields fields;
    ProgrammerErrorText("12:01234,5A,0F\r\n", &fields);
    EXPECT_TRUE(fields.hasAddress);
    EXPECT_FALSE(fields.garbled);
    EXPECT_EQ(0x1234u, fields.address);
    // Of the two data fields, the number handed back is the last one, the device's 0F, not the
    // buffer's 5A.
    EXPECT_EQ(0x0Fu, fields.data);
}

// A report of the chip is believed only with its fields whole: a damaged one is no chip fault
// (and no success), and tells the caller so; a well-formed code outside the table is not damaged.
TEST(ProgrammerErrors, DamagedReportsAreNoReportOfTheChip) {
    const std::string damaged[] = {
        "12\r\n",                  // the fields the user acts on are missing
        "12:0000123,ABCDE,12\r\n", // a field too long
        "11:00600,07\r\n",         // one field short
        "11:00600,07,00,00\r\n",   // one too many
        "11:0060,07,00\r\n",       // an address of four digits
        "11:00600,0G,00\r\n",      // a data field that is no number
        "11:00600,007,00\r\n",     // data of three digits
        "10:D41B\r\n",             // a success's check sum under a flipped status
        "1*:00600,07,00\r\n",      // the status itself
        "11:00600,07,00\n",        // no CR
        std::string("11:00600,\0"
                    "7,00\r\n",
                    17), // a NUL inside
    };
    for (const std::string &reply : damaged) {
        SCOPED_TRACE(testing::PrintToString(reply));
        // Made anew for every reply, so that a flag set by one damaged report cannot carry over to
        // the next.
        ProgrammerErrorFields fields;
        EXPECT_EQ("", ProgrammerErrorText(reply.c_str(), &fields));
        EXPECT_TRUE(fields.garbled);
        EXPECT_FALSE(fields.hasAddress);
    }
    ProgrammerErrorFields fields;
    // An intact code without a message also gives an empty text, so callers have to look at
    // garbled to tell it from a damaged report.
    EXPECT_EQ("", ProgrammerErrorText("31\r\n", &fields));
    EXPECT_FALSE(fields.garbled);
}

TEST(ProgrammerErrors, Quorvel11ErrorLines) {
    // The line as it comes after the 'R' that the look for an error line has taken.
    struct Case {
        const char *rest;
        // W and P lines both read as a write error and C lines as a failed comparison. The five
        // address digits are widened to eight, and a line that reports no error gives an empty
        // text.
        std::string text;
    } cases[] = {
        {"W NG  01234 5A 00\r\n", "Write Error\nAddress:00001234\nData  :\t5A\nDevice:\t00"},
        {"P NG  1FFFF 00 FF\r\n", "Write Error\nAddress:0001FFFF\nData  :\t00\nDevice:\tFF"},
        {"C NG  00100 12 34\r\n",
         "A Comparative Error. \nAddress:00000100\nData  :\t12\nDevice:\t34"},
        {"C NG  HEX SUM ERROR\r\n", "HEX Sum Error"},
        {"W OK  SUM:1234\r\n", ""},
        {"W\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(c.text, StreamErrorText(c.rest));
    }
}

TEST(TransferProgress, TextsInCodePage932) {
    // The literal is split because a hexadecimal escape takes every hexadecimal digit after it and
    // would swallow the address.
    EXPECT_EQ("Send\n(00100H\x81\x60"
              "001FFH)",
              TransferRangeText(0x100, 0x1FF));
    // The number is padded to three places, so the text keeps its length from 0 to 100.
    EXPECT_EQ("  5\x81\x93", PercentText(5));
    EXPECT_EQ("100\x81\x93", PercentText(100));
    EXPECT_EQ(50, PercentOf(1, 2));
    // An empty total counts as complete, which avoids a division by zero.
    EXPECT_EQ(100, PercentOf(0, 0));
}
} // namespace

// Every sum a programmer reports is read by one function, which takes exactly four hexadecimal
// digits and nothing that only looks like a number.
TEST(ReplyFields, CheckSumsAreFourDigitsOrNothing) {
    const struct {
        const char *reply;
        // Both readers are tried on every reply, so neither may accept the other's form. Being
        // optional, a missing sum stays distinct from a sum of 0000.
        std::optional<uint16_t> bank, stream;
    } cases[] = {
        {"00:D419\r\n", 0xD419, std::nullopt},
        {"01:00ff\r\n", 0x00FF, std::nullopt},
        {"00\r\n", std::nullopt, std::nullopt},
        {"00:D41\r\n", std::nullopt, std::nullopt},   // a digit lost
        {"00:D4199\r\n", std::nullopt, std::nullopt}, // a digit doubled
        {"00:D4 19\r\n", std::nullopt, std::nullopt}, // a digit garbled
        {"00;D419\r\n", std::nullopt, std::nullopt},  // the colon garbled
        {"RW OK  SUM:1A2B\r\n", std::nullopt, 0x1A2B},
        {"RW OK  1A2B\r\n", std::nullopt, 0x1A2B},
        {"RR OK 00000-01FFF  CHECKSUM: 03FC\r\n", std::nullopt, 0x03FC},
        {"RW OK  SUM:1A2\r\n", std::nullopt, std::nullopt},
        {"RW OK\r\n", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(c.bank, ReplyCheckSum(c.reply));
        EXPECT_EQ(c.stream, StreamLineSum(c.reply));
    }
}

TEST(TransferLayout, LayoutBytesFollowTheLayoutsOffsets) {
    std::vector<uint8_t> image(ImageSize);
    // Each byte holds its own offset from 100, so the lists expected below can be read as image
    // offsets.
    for (uint32_t i = 0; i < 16; ++i)
        image[0x100 + i] = static_cast<uint8_t>(i);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3}), LayoutBytes(image.data(), 0, 3, 0x100, 0));
    EXPECT_EQ((std::vector<uint8_t>{1, 3, 5, 7}), LayoutBytes(image.data(), 0, 3, 0x100, 1));
    EXPECT_EQ((std::vector<uint8_t>{0, 2, 4, 6}), LayoutBytes(image.data(), 0, 3, 0x100, 2));
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 6, 7}), LayoutBytes(image.data(), 0, 3, 0x100, 4));
    // First and last only set how many bytes are taken, 11 - 8 + 1 = 4; reading still begins at
    // the image start given, not 8 bytes further on.
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 4, 5}), LayoutBytes(image.data(), 8, 11, 0x100, 5));
}
