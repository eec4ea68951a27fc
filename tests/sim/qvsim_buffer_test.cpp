// The Quorvel-22/33 buffer and chip: downloads in both forms, the move, uploads in both forms,
// write, program, compare, read, blank check and erase per bank, and the transfer faults.
#include "tests/sim/sim_fixture.h"

#include <fstream>

using namespace std::chrono_literals;

namespace {

// Drives a simulated programmer over its line as a host would, and checks its replies, the bytes
// it sends back and the chip's contents. The chip tests launch a model, set up a device, fill the
// buffer and then run commands between buffer and chip. Data must lie in the buffer at the place
// of the chip cells it is meant for, so BM often moves it first. The parameterised suites inject
// transfer faults and compare the handshake letters.
uint16_t Sum(const std::vector<uint8_t> &data) {
    unsigned sum = 0;
    for (uint8_t b : data)
        sum += b;
    return static_cast<uint16_t>(sum);
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The raw download's closing reply: "00" when it carried the sum of exactly `data`, else the
// line as it came.
std::string Raw(TestHost &host, const std::vector<uint8_t> &data) {
    // LB takes its byte count in decimal, while the address commands take hex: 300 bytes are LB300
    // here but SX0,12B in the upload test.
    std::string reply = host.Exchange("LB" + std::to_string(data.size()) + "\r\n");
    if (reply != "00")
        return "LB refused: " + reply;
    host.Write(Bytes(data));
    std::string line;
    if (!host.ReadLine(line))
        return "no reply after the data";
    line = line.substr(0, line.size() - 2);
    return line == "00:" + Hex4(Sum(data)) ? "00" : line;
}

// Binary mode keeps bytes such as 0A unchanged, and the stream closes on return, so the file is
// complete before a simulator opens it.
void WriteFile(const std::string &path, const std::vector<uint8_t> &data) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(data.data()), static_cast<long>(data.size()));
}

} // namespace

TEST_F(SimTest, RawDownloadMoveWriteReadAndRawUploadRoundTrip) {
    Launch(22, 19200, {"--firmware", "1.34"});
    SetUpDevice("23, AMD,Am27C256");
    std::vector<uint8_t> data = Pattern(16, 0x10);
    EXPECT_EQ(Raw(host, data), "00");
    // WT takes its data from the buffer at the chip's own address, so the 16 bytes must move from
    // 0 to 100 before cells 100 to 10F can receive them.
    EXPECT_EQ(host.Exchange("BM0,F,100\r\n"), "00");
    EXPECT_EQ(host.Exchange("WT100,10F,0\r\n"), "00:" + Hex4(Sum(data)));
    std::vector<uint8_t> chip = ReadDump();
    ASSERT_EQ(chip.size(), 0x8000u);
    EXPECT_EQ(std::vector<uint8_t>(chip.begin() + 0x100, chip.begin() + 0x110), data);
    EXPECT_EQ(chip[0xFF], 0xFF);
    EXPECT_EQ(host.Exchange("CL\r\n"), "00");
    EXPECT_EQ(host.Exchange("RD100,10F,0\r\n"), "00:" + Hex4(Sum(data)));
    // SB answers with the bytes alone: no line before or after them.
    ASSERT_TRUE(host.Send("SB100,10F\r\n"));
    std::string bytes;
    ASSERT_TRUE(host.ReadBytes(16, bytes));
    EXPECT_EQ(bytes, Bytes(data));
    EXPECT_TRUE(host.Quiet(100ms));
    // Block forms are unknown to this firmware.
    EXPECT_EQ(host.Exchange("LX0\r\n"), "22");
    EXPECT_EQ(host.Exchange("SX0,F\r\n"), "22");
}

TEST_F(SimTest, BlockDownloadAndUploadAcrossSeveralBlocks) {
    Launch(33, 38400);
    SetUpDevice("70, AMD,Am27C040");
    // 254, 255 and 256 lie around the 255-byte block limit; 1000 takes several blocks.
    for (size_t size : {1u, 254u, 255u, 256u, 1000u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data = Pattern(size, static_cast<uint8_t>(size));
        ASSERT_EQ(host.Exchange("LX0\r\n"), "00");
        std::string reply;
        std::string handshakes = HostBlockDownload(host, 0x12345, data, reply);
        EXPECT_EQ(handshakes.find_first_not_of('G'), std::string::npos) << handshakes;
        EXPECT_EQ(reply, "00");
        // SX takes an inclusive last address, hence the minus 1: 1000 bytes from 12345 end at
        // 1272C.
        ASSERT_TRUE(host.Send("SX12345," + [&] {
            char e[16];
            std::snprintf(e, sizeof e, "%X\r\n", static_cast<unsigned>(0x12345 + size - 1));
            return std::string(e);
        }()));
        std::vector<uint8_t> back;
        std::string answers;
        ASSERT_EQ(HostBlockUpload(host, size, back, answers), 1) << answers;
        EXPECT_EQ(back, data);
        // The end header follows the last block; the host does not read it.
        std::string end;
        // Left unread, these six bytes would be taken for the start of ON's reply.
        ASSERT_TRUE(host.ReadBytes(6, end));
        // The explicit length keeps the bytes from the NUL on. 1D is the low byte of the sum of
        // the five before it: 46+45+4E+44+00 = 11D.
        EXPECT_EQ(end, std::string("FEND\0\x1D", 6));
        EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    }
}

TEST_F(SimTest, AnExactBlockOf255BytesIsFollowedByAnEmptyBlockThenTheEnd) {
    Launch(33, 9600);
    ASSERT_EQ(host.Exchange("LX0\r\n"), "00");
    std::string reply;
    // The five Gs answer the header, the 255-byte block, the second header, the empty block and
    // the end header.
    EXPECT_EQ(HostBlockDownload(host, 0, Pattern(255, 1), reply), "GGGGG");
    EXPECT_EQ(reply, "00");
    EXPECT_TRUE(sim.WaitForLog("block len=0 at 000FF check=ok", 2s));
}

struct DownloadFaultCase {
    std::vector<std::string> options;
    // The programmer's one-character answers to headers and blocks in order, repeats included.
    std::string handshakes;
    std::string reply;
};

void PrintTo(const DownloadFaultCase &c, std::ostream *os) {
    *os << c.handshakes;
}

class SimDownloadFaultTest : public SimTest,
                             public ::testing::WithParamInterface<DownloadFaultCase> {};

TEST_P(SimDownloadFaultTest, HandshakesAndFinalReply) {
    const DownloadFaultCase &c = GetParam();
    Launch(33, 9600, c.options);
    ASSERT_EQ(host.Exchange("LX0\r\n"), "00");
    std::string reply;
    // 300 bytes: header A, block, header E, block, end header.
    EXPECT_EQ(HostBlockDownload(host, 0, Pattern(300, 3), reply), c.handshakes);
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
}

// An undisturbed run is five Gs. Refusals stand before the G they delay, so S:2 on the header
// gives SS and then GGGGG. Four refusals in a row are still recovered from; the fifth ends the
// download, with 20 after P and 30 after S. With @2 the fault starts at the second header or
// block: S:1@2 leaves GG for the first pair, then S, then the last three Gs.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimDownloadFaultTest,
    ::testing::Values(DownloadFaultCase{{}, "GGGGG", "00"},
                      DownloadFaultCase{{"--nak-header", "S:2"}, "SSGGGGG", "00"},
                      DownloadFaultCase{{"--nak-header", "P:4"}, "PPPPGGGGG", "00"},
                      DownloadFaultCase{{"--nak-header", "P:5"}, "PPPPP", "20"},
                      DownloadFaultCase{{"--nak-block", "S:3"}, "GSSSGGGG", "00"},
                      DownloadFaultCase{{"--nak-block", "S:5"}, "GSSSSS", "30"},
                      DownloadFaultCase{{"--stop-block", "2"}, "GGG3", "34"},
                      // From a chosen header or block on (repeats counted).
                      DownloadFaultCase{{"--nak-header", "S:1@2"}, "GGSGGG", "00"},
                      DownloadFaultCase{{"--nak-block", "S:2@2"}, "GGGSSGG", "00"},
                      DownloadFaultCase{{"--nak-block", "P:5@2"}, "GGGPPPPP", "20"}));

TEST_F(SimTest, ABadCheckFromTheHostIsAnsweredS) {
    Launch(33, 9600);
    ASSERT_EQ(host.Exchange("LX0\r\n"), "00");
    // The letter A, three address bytes, the length 2, then the check, which is the low byte of
    // the sum: 41+02 = 43. The count of 6 is needed because the text holds NULs.
    std::string header("A\0\0\0\x02\x43", 6), bad = header;
    bad[5] = 0;
    std::string b;
    host.Write(bad);
    ASSERT_TRUE(host.ReadBytes(1, b));
    EXPECT_EQ(b, "S");
    host.Write(header);
    ASSERT_TRUE(host.ReadBytes(1, b));
    EXPECT_EQ(b, "G");
    // The two data bytes add up to 03, so a check of 04 is refused and 03 is taken.
    host.Write(std::string("\x01\x02\x04", 3));
    ASSERT_TRUE(host.ReadBytes(1, b));
    EXPECT_EQ(b, "S");
    host.Write(std::string("\x01\x02\x03", 3));
    ASSERT_TRUE(host.ReadBytes(1, b));
    EXPECT_EQ(b, "G");
    host.Write(std::string("FEND\0\x1D", 6));
    ASSERT_TRUE(host.ReadBytes(1, b));
    EXPECT_EQ(b, "G");
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line, "00\r\n");
}

TEST_F(SimTest, AHeaderPastTheBankBufferStopsTheDownload) {
    Launch(33, 9600);
    ASSERT_EQ(host.Exchange("LX0\r\n"), "00");
    std::string reply;
    // The header alone is enough to refuse: 32 bytes from 7FFF0 would end at 8000F, past the
    // buffer's last address, 7FFFF.
    EXPECT_EQ(HostBlockDownload(host, 0x7FFF0, Pattern(32, 0), reply), "3");
    EXPECT_EQ(reply, "13");
}

struct UploadFaultCase {
    std::vector<std::string> options;
    int result;
    // The letters the host sent back for the headers and blocks it received.
    std::string answers;
};

void PrintTo(const UploadFaultCase &c, std::ostream *os) {
    *os << c.answers;
}

class SimUploadFaultTest : public SimTest, public ::testing::WithParamInterface<UploadFaultCase> {};

TEST_P(SimUploadFaultTest, HostAnswersAndOutcome) {
    const UploadFaultCase &c = GetParam();
    Launch(22, 9600, c.options);
    std::vector<uint8_t> data = Pattern(300, 9);
    ASSERT_EQ(Raw(host, data), "00");
    ASSERT_TRUE(host.Send("SX0,12B\r\n"));
    std::vector<uint8_t> back;
    std::string answers;
    EXPECT_EQ(HostBlockUpload(host, data.size(), back, answers), c.result);
    EXPECT_EQ(answers, c.answers);
    if (c.result == 1) {
        EXPECT_EQ(back, data);
        std::string end; // sent after the last block; read here so it cannot race the next reply
        EXPECT_TRUE(host.ReadBytes(6, end));
    }
    // Whatever happened, the programmer takes commands again.
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
}

// 300 bytes take two headers and two blocks, so a good upload is GGGG; the end header gets no
// answer. An S asks for the same piece again: two bad checks give G, SS, then GGG. The fifth
// failure ends the upload, and for a header the host's fifth answer is C, where a block gets a
// fifth S.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimUploadFaultTest,
    ::testing::Values(UploadFaultCase{{}, 1, "GGGG"},
                      UploadFaultCase{{"--bad-upload-check", "2"}, 1, "GSSGGG"},
                      UploadFaultCase{{"--bad-upload-check", "5"}, 0, "GSSSSS"},
                      UploadFaultCase{{"--bad-upload-header", "3"}, 1, "SSSGGGG"},
                      UploadFaultCase{{"--bad-upload-header", "5"}, 0, "SSSSC"},
                      // From a chosen block or header on.
                      UploadFaultCase{{"--bad-upload-check", "1@2"}, 1, "GGGSG"},
                      UploadFaultCase{{"--bad-upload-header", "1@2"}, 1, "GGSGG"}));

TEST_F(SimTest, AHostThatFallsSilentInARawDownloadGetsATimeOut) {
    Launch(33, 9600, {"--rx-timeout", "200"});
    ASSERT_EQ(host.Exchange("LB10\r\n"), "00");
    // Three of the ten promised bytes arrive, so the receive timeout set above has to end the
    // download.
    host.Write("abc");
    std::string line;
    ASSERT_TRUE(host.ReadLine(line, 3000ms));
    EXPECT_EQ(line, "32\r\n");
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
}

TEST_F(SimTest, WriteProgramCompareAndTheirErrors) {
    std::string chipFile = SimTempPath("chip-in.bin");
    std::vector<uint8_t> chip(0x2000, 0xFF);
    chip[0x10] = 0x00;
    WriteFile(chipFile, chip);
    Launch(33, 9600, {"--chip", chipFile});
    SetUpDevice("01, AMD,Am2764");
    std::vector<uint8_t> data = Pattern(0x20, 0x40);
    ASSERT_EQ(Raw(host, data), "00");
    // Program refuses a chip that is not blank over the range.
    EXPECT_EQ(host.Exchange("PG0,1F,0\r\n"), "10:00010,00");
    EXPECT_EQ(host.Exchange("BL0,1FFF\r\n"), "10:00010,00");
    EXPECT_EQ(host.Exchange("BL11,1FFF\r\n"), "00");
    // Write stops at the cell that would need a 0 to become 1.
    char expected[32];
    // The error line gives the address, the buffer's byte and then the chip's.
    std::snprintf(expected, sizeof expected, "11:00010,%02X,00", data[0x10]);
    EXPECT_EQ(host.Exchange("WT0,1F,0\r\n"), expected);
    // This passes because the failed WT had already written cells 0 to F before it stopped at 10.
    EXPECT_EQ(host.Exchange("CP0,F,0\r\n"), "00:" + Hex4(Sum({data.begin(), data.begin() + 16})));
    std::snprintf(expected, sizeof expected, "12:00010,%02X,00", data[0x10]);
    EXPECT_EQ(host.Exchange("CP0,1F,0\r\n"), expected);
    // The buffer beyond the download still holds its initial 0xFF.
    EXPECT_EQ(host.Exchange("PG20,3F,0\r\n"), "00:" + Hex4(0x20 * 0xFF));
    EXPECT_EQ(host.Exchange("WT0,2000,0\r\n"), "20");
    EXPECT_EQ(host.Exchange("ER\r\n"), "15"); // an EPROM
}

TEST_F(SimTest, EraseClearsAnElectricallyErasableChipExceptTheNotBlankCell) {
    Launch(33, 9600, {"--not-blank", "1234=5A"});
    SetUpDevice("2F, AMD,Am28F256");
    EXPECT_EQ(host.Exchange("BL0,7FFF\r\n"), "10:01234,5A");
    ASSERT_EQ(Raw(host, std::vector<uint8_t>(16, 0x00)), "00");
    EXPECT_EQ(host.Exchange("WT0,F,0\r\n"), "00:0000");
    EXPECT_EQ(host.Exchange("ER\r\n"), "00");
    // The range stops one cell before the forced one, so it shows that the zeros written at 0 to F
    // were erased.
    EXPECT_EQ(host.Exchange("BL0,1233\r\n"), "00");
    EXPECT_EQ(host.Exchange("BL0,7FFF\r\n"), "10:01234,5A");
    EXPECT_TRUE(sim.WaitForLog("FAULT not-blank cell 01234 holds 5A", 2s));
}

TEST_F(SimTest, WordDevicesFollowTheByteOrderSetWithTw) {
    Launch(33, 9600);
    SetUpDevice("82, AMD,Am27C1024");
    ASSERT_EQ(host.Exchange("TW0\r\n"), "00");
    // With TW0 the low byte comes first, so these are the words 1234 and 5678. The reply to WT
    // still adds single bytes: 34+12+78+56 = 114.
    ASSERT_EQ(Raw(host, {0x34, 0x12, 0x78, 0x56}), "00");
    EXPECT_EQ(host.Exchange("WT0,1,0\r\n"), "00:0114");
    ASSERT_EQ(host.Exchange("TW1\r\n"), "00");
    ASSERT_EQ(Raw(host, {0x00, 0x00, 0xAB, 0xCD}), "00");
    // Chip addresses count words and buffer addresses count bytes, so word 2 takes its data from
    // byte 4.
    EXPECT_EQ(host.Exchange("BM0,3,4\r\n"), "00");
    EXPECT_EQ(host.Exchange("WT2,3,0\r\n"), "00:0178");
    std::vector<uint8_t> chip = ReadDump();
    ASSERT_EQ(chip.size(), 0x20000u);
    // Chip words are kept low byte first.
    EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 8),
              (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0x00, 0x00, 0xCD, 0xAB}));
    // Reading back in EVENHIGH order puts the high byte first in the buffer.
    EXPECT_EQ(host.Exchange("RD0,3,0\r\n"), "00:028C");
    ASSERT_TRUE(host.Send("SB0,7\r\n"));
    std::string bytes;
    ASSERT_TRUE(host.ReadBytes(8, bytes));
    EXPECT_EQ(bytes, std::string("\x12\x34\x56\x78\x00\x00\xAB\xCD", 8));
    EXPECT_EQ(host.Exchange("BL0,FFFF\r\n"), "10:00000,1234");
    // RD left 12 34 at the start of the buffer; moved to byte 4, they stand against chip word 2,
    // which holds 0000.
    ASSERT_EQ(host.Exchange("BM0,1,4\r\n"), "00");
    EXPECT_EQ(host.Exchange("WT2,2,0\r\n"), "11:00002,1234,0000"); // 0 cannot become 1
}

TEST_F(SimTest, BanksOfA1024KWordDeviceSelectTheirOwnChipQuarterAndBuffer) {
    Launch(33, 9600);
    SetUpDevice("C0, SGS-THOMSON,M27C160");
    for (int bank = 0; bank < 4; ++bank) {
        SCOPED_TRACE(bank);
        EXPECT_EQ(host.Exchange("A" + std::to_string(bank) + "\r\n"), "00");
        // The first byte carries the bank number, so a write that lands in the wrong quarter shows
        // up in the dump.
        std::vector<uint8_t> data = {static_cast<uint8_t>(bank), 0x00, 0x11, 0x22};
        ASSERT_EQ(Raw(host, data), "00");
        // Words 3FFFE and 3FFFF, the last two of a bank, sit at buffer bytes 7FFFC to 7FFFF.
        ASSERT_EQ(host.Exchange("BM0,3,7FFFC\r\n"), "00");
        EXPECT_EQ(host.Exchange("WT3FFFE,3FFFF,0\r\n"), "00:" + Hex4(bank + 0x33));
    }
    EXPECT_EQ(host.Exchange("WT0,40000,0\r\n"), "20");
    std::vector<uint8_t> chip = ReadDump();
    ASSERT_EQ(chip.size(), 0x200000u);
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_EQ(chip[bank * 0x80000 + 0x7FFFC], bank);
    // The blank check of a bank starts at the bank's own first word.
    EXPECT_EQ(host.Exchange("A2\r\n"), "00");
    // The address is relative to bank 2, and its bytes 02 00 read low byte first as the word 0002.
    EXPECT_EQ(host.Exchange("BL0,3FFFF\r\n"), "10:3FFFE,0002");
}

// The first device has banks 0 and 1, the second has bank 0 alone; one past the highest gives 20
// for both.
TEST_F(SimTest, BankSelectBeyondTheDevicesBanksIsRefused) {
    Launch(33, 9600);
    SetUpDevice("B0, NEC,uPD27C8000");
    EXPECT_EQ(host.Exchange("A1\r\n"), "00");
    EXPECT_EQ(host.Exchange("A2\r\n"), "20");
    SetUpDevice("23, AMD,Am27C256");
    EXPECT_EQ(host.Exchange("A1\r\n"), "20");
    EXPECT_EQ(host.Exchange("A0\r\n"), "00");
}

TEST_F(SimTest, OperationsWithoutADeviceAnswerNoDevice) {
    Launch(22, 9600);
    for (const char *command : {"WT0,F,0\r\n", "PG0,F,0\r\n", "CP0,F,0\r\n", "RD0,F,0\r\n",
                                "BL0,F\r\n", "ER\r\n", "US1\r\n"})
        EXPECT_EQ(host.Exchange(command), "14") << command;
    // An unknown form gets 22 even with no device set up, so the two refusals can be told apart.
    EXPECT_EQ(host.Exchange("RB 0,F\r\n"), "22");
}
