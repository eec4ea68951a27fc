// The Quorvel-11 write, program, compare and read against qvsim: the streams byte for byte in both
// modes, the program's blank check, the error lines, the refused range, and the reads with their
// segment records, binary bytes and broken streams.
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/frame/operation.h"
#include "operations/quorvel11/quorvel11_read.h"
#include "operations/frame/worker_texts.h"
#include "operations/quorvel11/quorvel11_write.h"
#include "tests/link/fake_port.h"
#include "tests/operations/sim_operation_fixture.h"

namespace {
// "－" and "％" in code page 932.
const std::string Dash = "\x81\x7C";
const std::string Percent = "\x81\x93";

// The stream a Quorvel-11 must receive for the device range from the image, written out here
// from the record layout rather than from the program's own record code.
std::string ExpectedStream(const std::vector<uint8_t> &image, uint32_t bufferStart, uint32_t start,
                           uint32_t end, bool binary) {
    std::string out;
    auto record = [&](unsigned count, unsigned address, unsigned type, const uint8_t *data) {
        unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
        char text[8];
        if (binary) {
            out += ':';
            out += static_cast<char>(count);
            out += static_cast<char>(address >> 8);
            out += static_cast<char>(address);
            out += static_cast<char>(type);
        } else {
            std::snprintf(text, sizeof text, ":%02X", count);
            out += text;
            std::snprintf(text, sizeof text, "%04X%02X", address, type);
            out += text;
        }
        for (unsigned i = 0; i < count; ++i) {
            sum += data[i];
            if (binary) {
                out += static_cast<char>(data[i]);
            } else {
                std::snprintf(text, sizeof text, "%02X", data[i]);
                out += text;
            }
        }
        const unsigned check = (0x100 - (sum & 0xFF)) & 0xFF;
        if (binary) {
            out += static_cast<char>(check);
        } else {
            std::snprintf(text, sizeof text, "%02X", check);
            out += text;
        }
        out += "\r\n";
    };
    bool segment = false;
    uint32_t x = start;
    while (x <= end) {
        if (x >= 0x10000 && !segment) {
            const uint8_t seg[2] = {0x10, 0x00};
            record(2, 0, 2, seg);
            segment = true;
        }
        uint32_t count = std::min<uint32_t>(32, end - x + 1);
        if (x < 0x10000)
            count = std::min<uint32_t>(count, 0x10000 - x);
        record(count, x & 0xFFFF, 0, image.data() + bufferStart + (x - start));
        x += count;
    }
    record(0, 0, 1, nullptr);
    if (!binary)
        out.resize(out.size() - 2); // the end record goes without CR LF in Normal mode
    return out;
}

std::vector<uint8_t> FileBytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

class Quorvel11Test : public SimOperationTest {
protected:
    bool Attach11(std::vector<std::string> extra = {}, bool logAll = true) {
        return Attach({11, "", "0A", logAll, extra});
    }
    // As the launch does for a write, program or compare.
    void RunWrite(bool highSpeed) {
        SetLongWriteTimeouts(1);
        Run(highSpeed ? HighSpeedWriteWorker : NormalWriteWorker);
    }
    std::string Command(const char *name, uint32_t start, uint32_t end, bool highSpeed) {
        char text[48];
        std::snprintf(text, sizeof text, "%s%s %X,%X,0\r\n", highSpeed ? "RV\r\n" : "", name, start,
                      end);
        return text;
    }
};

class BothModes : public Quorvel11Test, public ::testing::WithParamInterface<bool> {};

// Each record waits its pause on the line (the whole chip, written and compared, is
// quorvel11_pacing_test's, on the simulator's own clock); 2 KiB across 0x10000 take seconds.
TEST_P(BothModes, RangeAcrossTheSegmentWrittenByteForByteThenCompared) {
    const bool highSpeed = GetParam();
    const uint32_t start = 0xFC00, end = 0x103FF;
    ASSERT_TRUE(Attach11());
    SetRange(start, end, 0x100, 0);
    FillRandom(0x100, end - start + 1, highSpeed ? 2 : 1);
    SetKind(KindWrite);
    RunWrite(highSpeed);
    ExpectEndedCleanly();
    EXPECT_EQ("Write OK\n", LastBox(ui));
    EXPECT_EQ(MbOk | MbIconInformation, ui.Boxes().back().style);
    EXPECT_EQ(highSpeed ? "Write(High Speed)" : "Write(Normal)", ui.ProgressTexts().at(0));
    const std::string command = Command("RW", start, end, highSpeed);
    std::string received = ReceivedFrom(command);
    std::string expected = command + ExpectedStream(image, 0x100, start, end, highSpeed);
    EXPECT_EQ(expected.size(), received.size());
    EXPECT_TRUE(expected == received) << "the stream differs from the records of the image";
    std::vector<uint8_t> chip = Chip();
    ASSERT_EQ(0x20000u, chip.size());
    EXPECT_TRUE(std::equal(chip.begin() + start, chip.begin() + end + 1, image.begin() + 0x100));

    SetKind(KindCompare);
    RunWrite(highSpeed);
    EXPECT_EQ("Comparison OK\n", LastBox(ui));
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
}

TEST_P(BothModes, ProgramOfABlankChipChecksThenWrites) {
    const bool highSpeed = GetParam();
    ASSERT_TRUE(Attach11());
    SetRange(0xFFF0, 0x1000F, 0, 0);
    FillRandom(0, 0x20, 4);
    SetKind(KindProgram);
    RunWrite(highSpeed);
    ExpectEndedCleanly();
    EXPECT_EQ("Program" + Dash + "Write OK\n", LastBox(ui));
    EXPECT_EQ((std::vector<std::string>{"Program" + Dash + "Blank Check",
                                        "Program" + Dash +
                                            (highSpeed ? "Write(High Speed)" : "Write(Normal)")}),
              ui.ProgressTexts());
    const std::string command = Command("RP", 0xFFF0, 0x1000F, highSpeed);
    EXPECT_TRUE(command + ExpectedStream(image, 0, 0xFFF0, 0x1000F, highSpeed) ==
                ReceivedFrom(command));
    std::vector<uint8_t> chip = Chip();
    EXPECT_TRUE(std::equal(chip.begin() + 0xFFF0, chip.begin() + 0x10010, image.begin()));
}

TEST_P(BothModes, ProgramOfAChipThatIsNotBlankSendsNoRecords) {
    const bool highSpeed = GetParam();
    ASSERT_TRUE(Attach11({"--not-blank", "1234=5A"}));
    SetRange(0, 0x1FFF, 0, 0);
    SetKind(KindProgram);
    RunWrite(highSpeed);
    ExpectEndedCleanly();
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ(highSpeed ? "Program" + Dash + "Blank Error\nAddress    :00001234\nDate:     5A"
                        : "Program" + Dash + "Blank Erorr\nAddress:00001234\nData:5A",
              ui.Boxes()[0].text);
    EXPECT_TRUE(ui.Boxes()[0].progressOpen);
    EXPECT_EQ(OperationOutcome::ChipFault, LastOperation.outcome);
    EXPECT_EQ(0x1234u, LastOperation.address);
    EXPECT_EQ(std::string::npos, ReceivedFrom(Command("RP", 0, 0x1FFF, highSpeed)).find(":"));
}

TEST_P(BothModes, PercentageOnlyAfterFullRecordsBeforeTheLast) {
    const bool highSpeed = GetParam();
    ASSERT_TRUE(Attach11());
    SetKind(KindWrite);
    SetRange(0, 0x1F, 0, 0);
    RunWrite(highSpeed);
    EXPECT_TRUE(ui.ProgressLines().empty());
    SetRange(0, 0x20, 0, 0);
    RunWrite(highSpeed);
    EXPECT_EQ(std::vector<std::string>{"100" + Percent}, ui.ProgressLines());
    SetRange(0x77, 0x77, 0, 0);
    RunWrite(highSpeed);
    EXPECT_EQ("Write OK\n", LastBox(ui));
    EXPECT_TRUE(ui.ProgressLines().empty());
}

TEST_P(BothModes, WholeDeviceReadBack) {
    const bool highSpeed = GetParam();
    std::string chipFile = RandomChipFile(0x20000, 31);
    ASSERT_TRUE(Attach11({"--chip", chipFile}, false));
    std::vector<uint8_t> chip = FileBytes(chipFile);
    SetRange(0, 0x1FFFF, 0x40000, 0);
    Run(highSpeed ? HighSpeedReadWorker : NormalReadWorker);
    ExpectEndedCleanly();
    ASSERT_EQ(0x20000u, chip.size());
    // The chip holds XON and XOFF bytes; in High Speed mode they must reach the image.
    EXPECT_NE(chip.end(), std::find(chip.begin(), chip.end(), 0x13));
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), image.begin() + 0x40000));
    uint32_t sum = 0;
    for (uint8_t b : chip)
        sum += b;
    char want[40];
    std::snprintf(want, sizeof want, "Read OK\nCheck Sum:%04X", sum & 0xFFFF);
    EXPECT_EQ(want, LastBox(ui));
    EXPECT_EQ(0xFF, image[0x3FFFF]);
    EXPECT_EQ(0xFF, image[0x60000]);
    // The port is back to XON/XOFF for the next write (qvsim looks at the line every 100 ms).
    auto lastLine = [this] {
        std::string log = sim.ReadLog();
        size_t last = log.rfind(" LINE ");
        return last == std::string::npos ? "" : log.substr(last, log.find('\n', last) - last);
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (lastLine().find("flow=xonxoff") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(std::string::npos, lastLine().find("flow=xonxoff")) << lastLine();
}

TEST_P(BothModes, ErrorLineDuringTheStream) {
    const bool highSpeed = GetParam();
    struct Case {
        const char *kind;
        int operation;
        std::string text;
    } cases[] = {
        {"3:W", KindWrite, "Write Error\nAddress:0000005F\nData  :\t%02X\nDevice:\t%02X"},
        {"3:C", KindCompare,
         "A Comparative Error. \nAddress:0000005F\nData  :\t%02X\nDevice:\t%02X"},
        {"3:H", KindWrite, "HEX Sum Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(Attach11({"--stream-error", c.kind}));
        SetRange(0, 0xFFF, 0, 0);
        // A compare meets the erased chip: the image is erased too, up to the injected fault.
        if (c.operation == KindCompare)
            std::fill(image.begin(), image.begin() + 0x1000, 0xFF);
        else
            FillRandom(0, 0x1000, 8);
        SetKind(c.operation);
        RunWrite(highSpeed);
        ExpectEndedCleanly();
        char want[120];
        std::snprintf(want, sizeof want, c.text.c_str(), image[0x5F], image[0x5F] ^ 1);
        ASSERT_EQ(1u, ui.Boxes().size());
        EXPECT_EQ(want, ui.Boxes()[0].text);
        EXPECT_FALSE(ui.Boxes()[0].progressOpen);
        EXPECT_EQ(MbOk | MbIconWarning, ui.Boxes()[0].style);
        EXPECT_NE(OperationOutcome::Succeeded, LastOperation.outcome);
        CloseProgrammerPort();
        sim.Stop();
    }
}

TEST_F(Quorvel11Test, RangeAbove1FFFFIsRefusedBeforeAnyCommand) {
    ASSERT_TRUE(Attach11());
    SetRange(0x1FF00, 0x200FF, 0, 0);
    SetKind(KindWrite);
    RunWrite(false);
    ExpectEndedCleanly();
    EXPECT_EQ(Quorvel11RangeMessage, LastBox(ui));
    EXPECT_EQ(OperationOutcome::Refused, LastOperation.outcome);
    Run(HighSpeedReadWorker);
    ExpectEndedCleanly();
    EXPECT_EQ(Quorvel11RangeMessage, LastBox(ui));
    EXPECT_EQ(0, LogCount("CMD R"));
}

TEST_F(Quorvel11Test, WriteHeldOffByXoffStillArrivesWhole) {
    ASSERT_TRUE(Attach11({"--xoff", "15"}));
    SetRange(0x100, 0x4FF, 0, 0);
    FillRandom(0, 0x400, 12);
    SetKind(KindWrite);
    RunWrite(false);
    EXPECT_EQ("Write OK\n", LastBox(ui));
    std::vector<uint8_t> chip = Chip();
    EXPECT_TRUE(std::equal(chip.begin() + 0x100, chip.begin() + 0x500, image.begin()));
    EXPECT_GE(LogCount("XFER XOFF"), 1);
}

TEST_F(Quorvel11Test, NormalReadPlacesRecordsFromBufferStart) {
    std::string chipFile = RandomChipFile(0x20000, 41);
    ASSERT_TRUE(Attach11({"--chip", chipFile}));
    std::vector<uint8_t> chip = FileBytes(chipFile);
    ASSERT_EQ(0x20000u, chip.size());
    SetRange(0x100, 0x1FF, 0x8000, 0);
    Run(NormalReadWorker);
    EXPECT_TRUE(std::equal(chip.begin() + 0x100, chip.begin() + 0x200, image.begin() + 0x8000));
    EXPECT_EQ(0xFF, image[0x7FFF]);
    EXPECT_EQ(0xFF, image[0x8100]);
    // 32-byte records from 0x100: the last one, at 0x1E0, shows 100 x E0 / FF.
    EXPECT_EQ(" 87" + Percent, ui.ProgressLines().back());
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);

    // Across 0x10000: the segment record moves the records after it.
    SetRange(0xFFF0, 0x1000F, 0x20, 0);
    Run(NormalReadWorker);
    EXPECT_TRUE(std::equal(chip.begin() + 0xFFF0, chip.begin() + 0x10010, image.begin() + 0x20));

    // A single address: no division by zero.
    SetRange(0x5, 0x5, 0x10, 0);
    Run(HighSpeedReadWorker);
    EXPECT_EQ(chip[5], image[0x10]);
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
}

// The programmer breaks off the read with its failure line after the second record. The text
// form shows that line, which says where and why; the binary form has no place for a text line,
// so the data simply stops there.
TEST_P(BothModes, BrokenReadStreamIsReported) {
    const bool highSpeed = GetParam();
    ASSERT_TRUE(Attach11({"--stream-error", "2"}));
    SetRange(0, 0xFFF, 0, 0);
    Run(highSpeed ? HighSpeedReadWorker : NormalReadWorker);
    ExpectEndedCleanly();
    ASSERT_EQ(1u, ui.Boxes().size());
    if (highSpeed) {
        EXPECT_EQ(ReadStreamBrokenMessage, ui.Boxes()[0].text);
    } else {
        char line[32];
        std::snprintf(line, sizeof line, "RR NG  0003F %02X %02X", image[0x3F], image[0x3F]);
        EXPECT_EQ(std::string("Quorvel reported a failure in the read:\n") + line +
                      "\nThe read was not completed.",
                  ui.Boxes()[0].text);
    }
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
}

// A programmer that fails the read in its closing lines, after the end record: its line is
// shown, never "Read OK" and never that the data stopped.
TEST(Quorvel11ReadClosing, FailureLineInPlaceOfEitherClosingLineIsShown) {
    struct Case {
        const char *name;
        std::vector<std::string> lines; // what follows the end record
        std::string box;
    } cases[] = {
        {"first",
         {"RR NG  no device\r\n"},
         "Quorvel reported a failure in the read:\nRR NG  no device\nThe read was not completed."},
        {"second",
         {"RR END\r\n", "RR NG  address over\r\n"},
         "Quorvel reported a failure in the read:\nRR NG  address over\n"
         "The read was not completed."},
        {"neither", {"RR END\r\n", "RR ?? \r\n"}, ReadStreamBrokenMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUi ui;
        ui.BeginOperation();
        SetUi(&ui);
        std::vector<uint8_t> image(ImageSize, 0x3C);
        ImageBuffer = image.data();
        OperationRange = OperationRangeState{};
        OperationRange.DeviceEnd = 0xF;
        auto owned = std::make_unique<FakePort>();
        owned->respond = [&c](FakePort &p, const std::string &text) {
            if (text.find("RR 0,F,0") == std::string::npos)
                return;
            p.Queue(":10000000000102030405060708090A0B0C0D0E0F78\r\n");
            p.Queue(":00000001FF\r\n");
            for (const std::string &line : c.lines)
                p.Queue(line);
        };
        AttachLinkPort(std::move(owned));
        NormalReadWorker(nullptr);
        ASSERT_EQ(1u, ui.Boxes().size());
        EXPECT_EQ(c.box, ui.Boxes()[0].text);
        EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
        CloseProgrammerPort();
        ImageBuffer = nullptr;
        SetUi(nullptr);
    }
}

// What a read that lost a record must show, whatever the mode and whatever lost it.
const std::string LostRecordText = "32 bytes of the data from Quorvel did not arrive.\n"
                                   "The image holds only what arrived. The read was not completed.";

TEST_P(BothModes, ReadWithARecordLostEndsInAWarningNotReadOk) {
    const bool highSpeed = GetParam();
    struct Case {
        const char *fault;
        const char *logged;
    } cases[] = {
        {"--bad-read-check", "with a wrong check"},
        {"--drop-read-record", "left out"},
    };
    std::string chipFile = RandomChipFile(0x20000, 51);
    std::vector<uint8_t> chip = FileBytes(chipFile);
    ASSERT_EQ(0x20000u, chip.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // The fourth record of a range from 0x1F0: device bytes 0x250 to 0x26F.
        ASSERT_TRUE(Attach11({"--chip", chipFile, c.fault, "4"}, false));
        std::fill(image.begin(), image.end(), 0x3C);
        SetRange(0x1F0, 0x3EF, 0x1000, 0);
        Run(highSpeed ? HighSpeedReadWorker : NormalReadWorker);
        ExpectEndedCleanly();
        EXPECT_EQ(1, SettledLogCount(c.logged, 1));
        ASSERT_EQ(1u, ui.Boxes().size());
        EXPECT_EQ(LostRecordText, ui.Boxes()[0].text);
        EXPECT_EQ(MbOk | MbIconWarning, ui.Boxes()[0].style);
        EXPECT_FALSE(ui.Boxes()[0].progressOpen);
        EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
        EXPECT_EQ(32u, LastOperation.missingBytes);
        // What arrived is in the image; where the record was, the image keeps its old bytes.
        const uint32_t at = 0x1000 + (0x250 - 0x1F0);
        EXPECT_TRUE(std::equal(chip.begin() + 0x1F0, chip.begin() + 0x250, image.begin() + 0x1000));
        EXPECT_TRUE(std::all_of(image.begin() + at, image.begin() + at + 32,
                                [](uint8_t b) { return b == 0x3C; }));
        EXPECT_TRUE(
            std::equal(chip.begin() + 0x270, chip.begin() + 0x3F0, image.begin() + at + 32));
        CloseProgrammerPort();
        sim.Stop();
    }
}

TEST_P(BothModes, WriteRecordsReachQvsimAPauseApart) {
    // The Normal form is the one the pause is for; the High Speed form keeps it too. Measured in
    // qvsim's wire log as it took each record off the terminal: over the whole stream, since one
    // record taken late by a busy machine shortens only the gap before it.
    const bool highSpeed = GetParam();
    ASSERT_TRUE(Attach11({}, false));
    SetRange(0, 0x27F, 0, 0); // 20 data records and the end record
    FillRandom(0, 0x280, 9);
    SetKind(KindWrite);
    RunWrite(highSpeed);
    EXPECT_EQ("Write OK\n", LastBox(ui));
    ASSERT_EQ(21, SettledLogCount(" RECORD type=", 21));
    std::vector<double> times;
    std::istringstream log(sim.ReadLog());
    for (std::string line; std::getline(log, line);)
        if (line.find(" RECORD type=") != std::string::npos)
            times.push_back(std::stod(line));
    ASSERT_EQ(21u, times.size());
    EXPECT_GE(times.back() - times.front(), 20 * 0.045);
}

INSTANTIATE_TEST_SUITE_P(NormalAndHighSpeed, BothModes, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "HighSpeed" : "Normal"; });
} // namespace
