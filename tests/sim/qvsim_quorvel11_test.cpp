// The Quorvel-11: blank check, the write, program and compare streams of Intel HEX records in
// text and binary form, and the read streams with their closing lines.
#include "tests/sim/sim_fixture.h"

#include <fstream>

using namespace std::chrono_literals;

namespace {

// Sends the records the way the program's stream does: before each one, a look for an 'R'.
// Returns the error line (from 'R' on) when one came, else "".
std::string Stream(TestHost &host, const std::vector<std::string> &records) {
    for (const std::string &record : records) {
        std::string b;
        // A quiet programmer costs the full 50 ms before each record. No look follows the last
        // record, so an error it causes, like the final reply, is left for the caller to read.
        if (host.ReadBytes(1, b, 50ms) && b == "R") {
            std::string rest;
            host.ReadLine(rest, 500ms);
            return "R" + rest;
        }
        host.Write(record);
    }
    return "";
}

// Cuts data into records of at most 32 bytes and closes with an end record. 0x40 bytes from FFE0
// give 32 bytes at FFE0, a segment record, 32 bytes at 0000 and the end record. A single segment
// record is ever added, so addresses must stay below 0x20000.
std::vector<std::string> Records(bool binary, uint32_t start, const std::vector<uint8_t> &data) {
    std::vector<std::string> records;
    bool segment = false;
    for (size_t i = 0; i < data.size();) {
        uint32_t x = start + static_cast<uint32_t>(i);
        if (x >= 0x10000 && !segment) {
            // Segment 0x1000 stands for 0x1000 * 16 = 0x10000, which is added to the 16-bit
            // addresses of the records after it. It therefore has to go out before the first
            // record beyond 0xFFFF.
            records.push_back(HexRecord(binary, 2, 0, {0x10, 0x00}));
            segment = true;
        }
        size_t count = std::min<size_t>(32, data.size() - i);
        // No record may straddle 0x10000, because its address field would wrap. From FFF0 the
        // first record is cut to 0x10000 - 0xFFF0 = 16 bytes.
        if (x < 0x10000)
            count = std::min<size_t>(count, 0x10000 - x);
        records.push_back(HexRecord(
            binary, 0, static_cast<uint16_t>(x & 0xFFFF),
            {data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + count)}));
        i += count;
    }
    std::string end = HexRecord(binary, 1, 0, {});
    if (!binary)
        end.resize(end.size() - 2); // the text end record goes out without CR LF
    records.push_back(end);
    return records;
}

} // namespace

TEST_F(SimTest, Quorvel11BlankCheckReportsTheFirstUsedCellAtItsPositions) {
    Launch(11, 9600, {"--not-blank", "1234=5A"});
    ASSERT_EQ(host.Exchange("RT0A\r\n").substr(3, 2), "OK");
    // The range stops one cell short of the used one, so it must still pass as blank. This pins
    // the end address as inclusive without touching 1234.
    EXPECT_EQ(host.Exchange("RB 0,1233\r\n"), "RB OK");
    std::string reply = host.Exchange("RB 0,1FFFF\r\n");
    // In "RB NG  01234 5A" the address takes positions 7 to 11 and the data 13 and 14, so 15
    // characters are needed for the checks below.
    ASSERT_GE(reply.size(), 15u);
    EXPECT_EQ(reply.substr(3, 2), "NG");
    EXPECT_EQ(reply.substr(7, 5), "01234");
    EXPECT_EQ(reply.substr(13, 2), "5A");
    // 20000 is one past the last address, 1FFFF. The refusal then carries a letter at position 7,
    // where an address would otherwise begin.
    reply = host.Exchange("RB 0,20000\r\n");
    EXPECT_EQ(reply.substr(3, 2), "NG");
    EXPECT_EQ(reply[7], 'a');
}

// The parameter is true for binary records and false for text ones.
class SimStreamTest : public SimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SimStreamTest, WriteAcrossTheSegmentThenCompareAndReadBack) {
    const bool binary = GetParam();
    Launch(11, 9600);
    ASSERT_EQ(host.Exchange("RT0A\r\n").substr(3, 2), "OK");
    std::vector<uint8_t> data = Pattern(0x40, 0x21);
    // In binary form each stream command is preceded by an RV line, sent in the same piece. No
    // reply to it is read, so the next thing expected is the stream's own.
    const std::string prefix = binary ? "RV\r\n" : "";
    // Write 0xFFE0..0x1001F: records at FFE0, the segment record, records from 0000.
    ASSERT_TRUE(host.Send(prefix + "RW FFE0,1001F,0\r\n"));
    EXPECT_EQ(Stream(host, Records(binary, 0xFFE0, data)), "");
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line.substr(0, 5), "RW OK");
    std::vector<uint8_t> chip = ReadDump();
    ASSERT_EQ(chip.size(), 0x20000u);
    // The second half went out with record address 0000. Finding it at 0x10000 proves that the
    // segment record was applied.
    EXPECT_EQ(std::vector<uint8_t>(chip.begin() + 0xFFE0, chip.begin() + 0x10020), data);

    ASSERT_TRUE(host.Send(prefix + "RC FFE0,1001F,0\r\n"));
    EXPECT_EQ(Stream(host, Records(binary, 0xFFE0, data)), "");
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line.substr(0, 5), "RC OK");

    if (binary) {
        // The host's receiving side is switched before the command is sent, since the records may
        // start arriving straight after it.
        ASSERT_TRUE(host.BinaryReceive(9600));
    }
    ASSERT_TRUE(host.Send(prefix + "RR FFF0,1000F,0\r\n"));
    std::string expected;
    // FFF0 lies 0x10 into the data written from FFE0, so the 32 bytes read back are data[0x10] to
    // data[0x2F]: 16 bytes on either side of the segment record.
    std::vector<uint8_t> part(data.begin() + 0x10, data.begin() + 0x30);
    for (const std::string &r : Records(binary, 0xFFF0, part))
        expected += r;
    if (!binary)
        expected += "\r\n"; // read streams end their end record with CR LF
    std::string got;
    ASSERT_TRUE(host.ReadBytes(expected.size(), got));
    EXPECT_EQ(got, expected);
    std::string closing1, closing2;
    // The first closing line has to arrive but its content is not checked; the result and the sum
    // are in the second.
    ASSERT_TRUE(host.ReadLine(closing1));
    ASSERT_TRUE(host.ReadLine(closing2));
    ASSERT_GE(closing2.size(), 33u);
    EXPECT_EQ(closing2.substr(0, 2), "RR");
    EXPECT_EQ(closing2.substr(3, 2), "OK");
    unsigned sum = 0;
    for (uint8_t b : part)
        sum += b;
    // The sum is that of the plain data bytes, cut to 16 bits and written as four upper-case
    // digits at positions 29 to 32, hence the minimum length of 33.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", sum & 0xFFFF);
    EXPECT_EQ(closing2.substr(29, 4), hex);
}

TEST_P(SimStreamTest, ReadFaultsSpoilOrLeaveOutOneRecordAndTheStreamEndsAsUsual) {
    const bool binary = GetParam();
    // 0x80 bytes make four data records and the end record, so the second one, index 1, which the
    // faults strike, has intact neighbours on both sides.
    std::vector<uint8_t> data = Pattern(0x80, 9);
    std::string chipFile = SimTempPath("chip-in.bin");
    std::ofstream(chipFile, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()), static_cast<long>(data.size()));
    std::vector<std::string> records = Records(binary, 0, data);
    if (!binary)
        records.back() += "\r\n"; // read streams end their end record with CR LF
    unsigned sum = 0;
    for (uint8_t b : data)
        sum += b;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", sum & 0xFFFF);
    for (const char *fault : {"--bad-read-check", "--drop-read-record"}) {
        SCOPED_TRACE(fault);
        const bool drop = std::string(fault) == "--drop-read-record";
        Launch(11, 9600, {"--chip", chipFile, fault, "2"});
        ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
        if (binary) {
            ASSERT_TRUE(host.BinaryReceive(9600));
        }
        ASSERT_TRUE(host.Send(std::string(binary ? "RV\r\n" : "") + "RR 0,7F,0\r\n"));
        std::string got;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Nothing is read for the dropped record: the bytes of the third must follow those of
            // the first directly.
            if (i == 1 && drop)
                continue;
            ASSERT_TRUE(host.ReadBytes(records[i].size(), got));
            if (i != 1) {
                EXPECT_EQ(got, records[i]) << "record " << i;
                continue;
            }
            // Everything but the check, which is two digits in text and one byte in binary.
            const std::size_t check = records[i].size() - (binary ? 3 : 4);
            EXPECT_EQ(got.substr(0, check), records[i].substr(0, check));
            EXPECT_NE(got.substr(check), records[i].substr(check));
            EXPECT_EQ(got.substr(got.size() - 2), "\r\n");
        }
        std::string closing1, closing2;
        ASSERT_TRUE(host.ReadLine(closing1));
        ASSERT_TRUE(host.ReadLine(closing2));
        ASSERT_GE(closing2.size(), 33u);
        EXPECT_EQ(closing2.substr(3, 2), "OK");
        // The programmer's sum is of the chip, whatever the line did to the record.
        EXPECT_EQ(closing2.substr(29, 4), hex);
        EXPECT_NE(sim.ReadLog().find(drop ? "left out" : "wrong check"), std::string::npos);
        // Each fault needs its own launch, as it is given on the command line.
        host.Close();
        sim.Stop();
    }
}

// This runs both SimStreamTest tests in text and in binary form.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, SimStreamTest, ::testing::Values(false, true));

TEST_F(SimTest, Quorvel11ProgramAnswersBlankOrNotBlankAtOnce) {
    Launch(11, 9600, {"--not-blank", "10"});
    ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
    std::string reply = host.Exchange("RP 0,7FFF,0\r\n");
    EXPECT_EQ(reply.substr(3, 2), "NG");
    EXPECT_EQ(reply.substr(7, 5), "00010");
    EXPECT_EQ(reply.substr(13, 2), "00");
    // After a refusal no records are awaited and nothing further is sent, so the next command can
    // follow at once.
    EXPECT_TRUE(host.Quiet(100ms));
    // The used cell at 10 lies outside 20 to 3F, so programming goes ahead. This reply is the
    // go-ahead for the stream; the result comes in a line of its own after the records.
    EXPECT_NE(host.Exchange("RP 20,3F,0\r\n").substr(3, 2), "NG");
    EXPECT_EQ(Stream(host, Records(false, 0x20, Pattern(0x20, 1))), "");
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line.substr(0, 5), "RP OK");
}

// One way of breaking a write or compare. Position 7 of the error line holds H for a record that
// arrived damaged, or the first digit of the address where the operation failed, as in "RC NG
// 0003F".
struct StreamErrorCase {
    const char *command;
    std::vector<std::string> options;
    bool corruptSecondRecord;
    std::string expectedStart; // the error line up to the address
    char positionSeven;
};

void PrintTo(const StreamErrorCase &c, std::ostream *os) {
    *os << c.expectedStart;
}

class SimStreamErrorTest : public SimTest, public ::testing::WithParamInterface<StreamErrorCase> {};

TEST_P(SimStreamErrorTest, TheErrorLineInterruptsTheStream) {
    const StreamErrorCase &c = GetParam();
    std::vector<std::string> options = c.options;
    std::vector<uint8_t> data = Pattern(0x80, 5);
    if (std::string(c.command) == "RC") {
        // A compare needs a chip that already holds the data.
        std::string chipFile = SimTempPath("chip-in.bin");
        std::ofstream(chipFile, std::ios::binary)
            .write(reinterpret_cast<const char *>(data.data()), static_cast<long>(data.size()));
        options.insert(options.end(), {"--chip", chipFile});
    }
    Launch(11, 9600, options);
    ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
    std::vector<std::string> records = Records(false, 0, data);
    // In ":200020000D..." the characters at 9 and 10 are the first data byte, so this changes its
    // low digit and leaves the check as it was. The replacement always differs from the digit that
    // was there.
    if (c.corruptSecondRecord)
        records[1][10] = records[1][10] == '0' ? '1' : '0';
    ASSERT_TRUE(host.Send(std::string(c.command) + " 0,7F,0\r\n"));
    std::string error = Stream(host, records);
    ASSERT_GE(error.size(), 10u);
    EXPECT_EQ(error.substr(0, c.expectedStart.size()), c.expectedStart);
    EXPECT_EQ(error[7], c.positionSeven);
    // The programmer is back in command mode afterwards.
    EXPECT_EQ(host.Exchange("RA\r\n"), "RA ");
}

// Records hold 32 bytes, so a fault in the first reports its last address, 1F, and one in the
// second 3F. The used cells report their own address: the pattern holds 08 at 25 and E8 at 45, and
// neither agrees with the 0 found there.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SimStreamErrorTest,
    ::testing::Values(StreamErrorCase{"RW", {}, true, "RW NG  H", 'H'},
                      StreamErrorCase{"RW", {"--stream-error", "1"}, false, "RW NG  0001F", '0'},
                      StreamErrorCase{"RC", {"--stream-error", "2"}, false, "RC NG  0003F", '0'},
                      StreamErrorCase{"RW", {"--stream-error", "1:H"}, false, "RW NG  H", 'H'},
                      StreamErrorCase{"RC", {"--not-blank", "25=0"}, false, "RC NG  00025", '0'},
                      StreamErrorCase{"RW", {"--not-blank", "45=0"}, false, "RW NG  00045", '0'}));

TEST_F(SimTest, Quorvel11WriteErrorLineCarriesBufferAndDeviceData) {
    Launch(11, 9600, {"--not-blank", "3=81"});
    ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
    ASSERT_TRUE(host.Send("RW 0,3,0\r\n"));
    // Cell 3 holds 81 and is to become 7E. Programming can clear bits but not set them, and 81 &
    // 7E is 0, so the device reads back 00. The line shows the wanted 7E first, then that 00.
    std::string error = Stream(host, Records(false, 0, {0x11, 0x22, 0x33, 0x7E}));
    if (error.empty()) {
        // The record was the last one: the error line is then the final reply.
        ASSERT_TRUE(host.ReadLine(error));
    }
    EXPECT_EQ(error.substr(0, 18), "RW NG  00003 7E 00");
}

TEST_F(SimTest, Quorvel11ReadStreamBrokenByTheFaultHasNoClosingLines) {
    Launch(11, 9600, {"--stream-error", "2"});
    ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
    ASSERT_TRUE(host.Send("RR 0,FF,0\r\n"));
    std::string line;
    // The fault comes after the second record, so two intact text records, recognised by their
    // colon, arrive before the error line.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(host.ReadLine(line));
        EXPECT_EQ(line[0], ':');
    }
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line.substr(0, 5), "RR NG");
    EXPECT_TRUE(host.Quiet(100ms));
}

TEST_F(SimTest, Quorvel11XoffHoldsAHostThatUsesXonXoffWhileEachRecordIsWritten) {
    Launch(11, 9600, {"--xoff", "100"});
    ASSERT_EQ(host.Exchange("RT08\r\n").substr(3, 2), "OK");
    // 0x60 bytes make three data records, and so three stops of 100 ms.
    std::vector<uint8_t> data = Pattern(0x60, 3);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.Send("RW 0,5F,0\r\n"));
    EXPECT_EQ(Stream(host, Records(false, 0, data)), "");
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    // The terminal took XOFF and XON itself: the host read neither, only the reply.
    EXPECT_EQ(line.substr(0, 5), "RW OK");
    // Each of the three records kept the host's output stopped for 100 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    // The chip is compared as well, to show that no byte was lost or repeated around the stops.
    std::vector<uint8_t> chip = ReadDump();
    ASSERT_GE(chip.size(), 0x60u);
    EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x60), data);
    std::string log = sim.ReadLog();
    EXPECT_NE(log.find("XFER XOFF"), std::string::npos);
    EXPECT_NE(log.find("XFER XON"), std::string::npos);
}
