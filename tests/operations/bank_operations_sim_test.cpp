// The Quorvel-22/33 write, program, compare and read against qvsim: every layout in both transfer
// forms, the bank plans, the skipped download, the check sums, and every fault of the transfers.
#include <cstdio>
#include <ostream>
#include <random>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "operations/checks/blank_check.h"
#include "operations/banks/buffer_upload.h"
#include "operations/frame/operation.h"
#include "operations/banks/bank_read.h"
#include "operations/frame/worker_texts.h"
#include "operations/banks/bank_write.h"
#include "tests/operations/sim_operation_fixture.h"

namespace {
// The calls an operation made that the user sees or that hold the mutex, without their texts.
std::vector<std::string> CallKinds(const RecordingUi &ui) {
    std::vector<std::string> kinds;
    for (const UiEvent &e :
         ui.Events({UiCall::Box, UiCall::ProgressText, UiCall::ProgressLine, UiCall::CloseProgress,
                    UiCall::Enable, UiCall::Beep, UiCall::Lock, UiCall::Unlock})) {
        // The kind is the text before the first colon. For a description without a colon, find
        // gives npos and substr keeps the whole line.
        const std::string line = RecordingUi::Describe(e);
        kinds.push_back(line.substr(0, line.find(':')));
    }
    return kinds;
}
// The image byte that programmer byte i (counted from the range's first) comes from, written out
// for each layout as the image shows it.
uint32_t ImageAddressOf(int mode, int word, uint32_t bufferStart, uint32_t i) {
    // Mode 0 takes the image bytes one after another, whether the device is byte or word wide.
    if (mode == 0)
        return bufferStart + i;
    // A byte device takes one byte of each image pair: the odd one in mode 1, the even one
    // otherwise. Programmer byte 3 comes from offset 2 * 3 + 1 = 7 in mode 1 and from offset 6 in
    // mode 2.
    if (!word)
        return bufferStart + 2 * i + (mode == 1 ? 1 : 0);
    // A word device takes one word of each four image bytes, the upper one in mode 1 and the lower
    // one in mode 2; i % 2 keeps the byte order within the word. Programmer byte 5 comes from
    // offset 4 * 2 + 2 + 1 = 11 in mode 1 and from offset 9 in mode 2.
    return bufferStart + 4 * (i / 2) + (mode == 1 ? 2 : 0) + i % 2;
}

std::string Hex4(uint32_t value) {
    // The 04 in the format is a least width, not a limit, so a caller that wants four digits must
    // mask the value with 0xFFFF first.
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Mode 0 uses the whole image, 1 its odd half and 2 its even half. A nonzero word selects a device
// with two bytes per address. The firmware decides whether the block or the raw transfer form is
// used.
struct FormAndLayout {
    int model;
    const char *firmware;
    int mode;
    int word;
};

class EveryLayout : public SimOperationTest, public ::testing::WithParamInterface<FormAndLayout> {};

TEST_P(EveryLayout, WrittenComparedAndReadBack) {
    const FormAndLayout c = GetParam();
    ASSERT_TRUE(Attach({c.model, c.firmware, c.word ? "90" : "40", false, {}}));
    // The range holds 0x1235 addresses: 0x1235 bytes on a byte device, 0x246A on a word device.
    // Modes 1 and 2 spread those bytes over twice as much of the image, because the other half is
    // skipped.
    const uint32_t start = 0x123, end = 0x123 + 0x1234, bufferStart = 0x4000;
    const uint32_t bytes = (end - start + 1) * (c.word ? 2 : 1);
    const uint32_t span = c.mode == 0 ? bytes : 2 * bytes;
    SetRange(start, end, bufferStart, c.mode);
    // Sixteen bytes on either side of the span are filled too, so that a read which strays past
    // the range changes something the final comparison can see.
    FillRandom(bufferStart - 16, span + 32, 7 + c.mode);
    const std::vector<uint8_t> before = image;

    SetKind(KindWrite);
    Run(BankWriteWorker);
    ExpectEndedCleanly();
    std::vector<uint8_t> chip = Chip();
    uint32_t sum = 0;
    uint32_t mismatches = 0;
    // The sum is built from the image, not from the chip, so the box is checked against what
    // should have been written. Mismatches are counted rather than expected byte by byte, which
    // keeps a failure to one message.
    for (uint32_t i = 0; i < bytes; ++i) {
        uint8_t want = image[ImageAddressOf(c.mode, c.word, bufferStart, i)];
        sum += want;
        // The chip's contents are indexed in bytes, so a word device's start address is doubled:
        // 0x123 becomes byte 0x246.
        mismatches += chip.at((c.word ? 2 * start : start) + i) != want;
    }
    EXPECT_EQ(0u, mismatches);
    EXPECT_EQ("Write\n(The rest 0 Times)OK\nCheck Sum:" + Hex4(sum & 0xFFFF), LastBox(ui));
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    // Zero means that the programmer's buffer matches the image. The comparison below relies on
    // this to skip its download.
    EXPECT_EQ(0, ImageChanged.load());
    const bool block = LogCount("CMD LX0") == 1;
    // Comparing the versions as text works because they all have one digit, a point and two
    // digits: "1.56" sorts before "1.57" and "1.58" after it. Model 22 changes to the block form
    // at 1.35, model 33 at 1.57.
    EXPECT_EQ(block, std::string(c.firmware) >= (c.model == 22 ? "1.35" : "1.57"));
    EXPECT_EQ(block ? 0 : 1, LogCount("CMD LB"));

    // The same image compared: no second download.
    SetKind(KindCompare);
    // The same worker writes and compares; the kind set before the run decides which. The download
    // count must still be 1 afterwards.
    Run(BankWriteWorker);
    EXPECT_EQ("Comparison\n(The rest 0 Times)OK\nCheck Sum:" + Hex4(sum & 0xFFFF), LastBox(ui));
    EXPECT_EQ(1, LogCount(block ? "CMD LX0" : "CMD LB"));

    // Read back over a cleared range: the used bytes come back, the others stay as they were.
    for (uint32_t i = 0; i < bytes; ++i)
        image[ImageAddressOf(c.mode, c.word, bufferStart, i)] ^= 0xFF;
    // The used bytes were inverted rather than zeroed, so not one of them can be right before the
    // read, whatever the random data held.
    Run(BankReadWorker);
    ExpectEndedCleanly();
    EXPECT_EQ("Check Sum OK\nCheck Sum:" + Hex4(sum & 0xFFFF), LastBox(ui));
    // The whole image is compared, which covers the skipped half in modes 1 and 2 as well as the
    // bytes around the span.
    EXPECT_TRUE(before == image) << "the read changed bytes it should not have";
    EXPECT_EQ(1, LogCount(block ? "CMD SX" : "CMD SB"));
    // A completed read also leaves the programmer's buffer and the image alike, so the flag stays
    // clear.
    EXPECT_EQ(0, ImageChanged.load());
}

// Model 33 runs every mode and width in both transfer forms, twelve cases. Model 22 runs the six
// combinations once, split between the two forms so that each form still meets all three modes.
INSTANTIATE_TEST_SUITE_P(
    BothFormsBothModels, EveryLayout,
    ::testing::Values(FormAndLayout{33, "1.58", 0, 0}, FormAndLayout{33, "1.58", 1, 0},
                      FormAndLayout{33, "1.58", 2, 0}, FormAndLayout{33, "1.58", 0, 1},
                      FormAndLayout{33, "1.58", 1, 1}, FormAndLayout{33, "1.58", 2, 1},
                      FormAndLayout{33, "1.56", 0, 0}, FormAndLayout{33, "1.56", 1, 0},
                      FormAndLayout{33, "1.56", 2, 0}, FormAndLayout{33, "1.56", 0, 1},
                      FormAndLayout{33, "1.56", 1, 1}, FormAndLayout{33, "1.56", 2, 1},
                      FormAndLayout{22, "1.35", 0, 0}, FormAndLayout{22, "1.35", 1, 1},
                      FormAndLayout{22, "1.35", 2, 0}, FormAndLayout{22, "1.34", 0, 1},
                      FormAndLayout{22, "1.34", 1, 0}, FormAndLayout{22, "1.34", 2, 1}),
    [](const auto &info) {
        const FormAndLayout &c = info.param;
        std::string name = "Quorvel" + std::to_string(c.model) + "Firmware" + c.firmware;
        // GoogleTest accepts no point in a parameter's name, so "1.58" becomes "158", as in
        // Quorvel33Firmware158ByteAll. The names must also differ from each other, hence every
        // field goes into them.
        name.erase(name.find('.'), 1);
        return name + (c.word ? "Word" : "Byte") +
               (c.mode == 0   ? "All"
                : c.mode == 1 ? "Odd"
                              : "Even");
    });

TEST_F(SimOperationTest, FourBanksWrittenOneByOneAndReadWithALongCheckSum) {
    ASSERT_TRUE(Attach({33, "1.58", "C0", false, {}}));
    // These 0x100000 words make four banks of 0x40000 words, or 0x80000 bytes each and 0x200000
    // bytes in all.
    SetRange(0, 0xFFFFF, 0, 0);
    FillRandom(0, 0x200000, 11);
    SetKind(KindWrite);
    // The first bank is selected again before the progress window closes.
    Run(BankWriteWorker);
    ExpectEndedCleanly();
    const std::string writeBox = LastBox(ui);
    // Addresses in the command count from the bank's own start, so the four banks give the same
    // text four times.
    EXPECT_EQ(4, LogCount("CMD WT0,3FFFF,0"));
    EXPECT_EQ(4, LogCount("CMD LX0"));
    // Bank 0 is selected twice, once for its own turn and once more at the end; the other banks
    // are selected once.
    for (const char *select : {"CMD A0", "CMD A1", "CMD A2", "CMD A3"})
        EXPECT_EQ(std::string(select) == "CMD A0" ? 2 : 1, LogCount(select)) << select;
    std::vector<std::string> rests;
    for (const std::string &text : ui.ProgressTexts())
        if (text.rfind("Write\n", 0) == 0)
            rests.push_back(text);
    // The number shown is of the banks still to come after the current one, so four banks count
    // from 3 down to 0.
    EXPECT_EQ((std::vector<std::string>{"Write\n(The rest 3 Times)", "Write\n(The rest 2 Times)",
                                        "Write\n(The rest 1 Times)", "Write\n(The rest 0 Times)"}),
              rests);
    std::vector<uint8_t> chip = Chip();
    // The size must be right before the loops below index into the chip's contents.
    ASSERT_EQ(0x200000u, chip.size());
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), image.begin()));

    uint32_t total = 0;
    for (int bank = 0; bank < 4; ++bank) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 0x80000; ++i)
            sum += chip[bank * 0x80000 + i];
        // Each bank's sum is cut to 16 bits before it is added, and the total is not cut. Four
        // banks can therefore reach 4 * 0xFFFF = 0x3FFFC, which needs five digits.
        total += sum & 0xFFFF;
    }
    // With a total of four digits or fewer, the write's and the read's boxes would show the same
    // number and the difference between them would go untested.
    ASSERT_GT(total, 0xFFFFu);
    // The write shows the total's low four digits.
    EXPECT_EQ("Write\n(The rest 0 Times)OK\nCheck Sum:" + Hex4(total & 0xFFFF), writeBox);
    std::fill(image.begin(), image.begin() + 0x200000, 0);
    Run(BankReadWorker);
    ExpectEndedCleanly();
    char want[64];
    // The read shows the total uncut: a total of 0x1F234 would appear as 1F234 here and as F234 in
    // the write's box.
    std::snprintf(want, sizeof want, "Check Sum OK\nCheck Sum:%04X", total);
    EXPECT_EQ(want, LastBox(ui));
    EXPECT_EQ(total, LastOperation.checkSum);
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), image.begin()));
    // The last bank's text is the last but one, because one more progress text follows it.
    EXPECT_EQ("Reading\n(The Rest 0 Times)", ui.ProgressTexts().at(ui.ProgressTexts().size() - 2));
}

TEST_F(SimOperationTest, TwoBankRangeOfA0xB0Device) {
    ASSERT_TRUE(Attach({33, "1.58", "B0", true, {}}));
    // The range crosses the bank border at 0x40000 with 0x100 words on each side, so one operation
    // needs two programming commands: 3FF00 to 3FFFF in the first bank and 0 to FF in the second.
    SetRange(0x3FF00, 0x400FF, 0x1000, 0);
    FillRandom(0x1000, 0x400, 5);
    SetKind(KindProgram);
    Run(BankWriteWorker);
    ExpectEndedCleanly();
    EXPECT_EQ(1, LogCount("CMD PG3FF00,3FFFF,0"));
    EXPECT_EQ(1, LogCount("CMD PG0,FF,0"));
    // Bank 1 took programmer bytes 7FE00-7FFFF in its 'A' header, bank 2 bytes from 0.
    EXPECT_EQ(1, LogCount("XFER header A 07FE00"));
    EXPECT_EQ(1, LogCount("XFER header A 000000"));
    // The chip's contents run on across the bank border, so a single comparison of 0x400 bytes
    // from byte 0x7FE00 covers both parts.
    std::vector<uint8_t> chip = Chip();
    EXPECT_TRUE(
        std::equal(image.begin() + 0x1000, image.begin() + 0x1400, chip.begin() + 2 * 0x3FF00));
    EXPECT_EQ(0u, LastBox(ui).find("Program\n(The rest 0 Times)OK\nCheck Sum:"));
}

TEST_F(SimOperationTest, FirstBankSelectedAgainBeforeTheLinkIsGivenBack) {
    ASSERT_TRUE(Attach({33, "1.58", "B0", true, {}}));
    SetRange(0x3FFF0, 0x4000F, 0, 0);
    // The value -1 would show that the progress window was never closed, as opposed to closed with
    // no select sent.
    int selectsAtFinish = -1;
    // The count is taken at the moment the window closes, so a closing select sent later than that
    // would be missed and the test would fail.
    ui.OnCloseProgress([&] { selectsAtFinish = LogCount("CMD A0"); });
    SetKind(KindWrite);
    Run(BankWriteWorker);
    // One select for the first bank's work and one for the return to it. The read below adds two
    // more to the same log, which makes 4.
    EXPECT_EQ(2, selectsAtFinish);
    Run(BankReadWorker);
    EXPECT_EQ(4, selectsAtFinish);
    EXPECT_EQ(0u, LastBox(ui).find("Check Sum OK"));
    // The callback holds a reference to a local variable, so it is removed before that variable
    // goes out of scope.
    ui.OnCloseProgress(nullptr);
}

TEST_F(SimOperationTest, RefusedDownloadGivesTheMutexUpBeforeTheFinish) {
    ASSERT_TRUE(Attach({33, "1.58", "40", true, {"--error", "LX=22"}}));
    SetRange(0, 0xFF, 0, 0);
    SetKind(KindWrite);
    Run(BankWriteWorker);
    // The first unlock comes straight after the refusal, while the progress window is still open.
    // The finish then closes the window, unlocks again and enables the main window, and only then
    // is the box shown.
    EXPECT_EQ((std::vector<std::string>{"lock", "progress", "unlock", "close progress", "unlock",
                                        "enable", "box"}),
              CallKinds(ui));
}

TEST_F(SimOperationTest, RepeatedWriteOfAnUnchangedImageDownloadsOnce) {
    ASSERT_TRUE(Attach({22, "1.37", "40", true, {}}));
    SetRange(0, 0xFF, 0, 0);
    FillRandom(0, 0x100, 3);
    SetKind(KindWrite);
    Run(BankWriteWorker);
    Run(BankWriteWorker);
    ExpectEndedCleanly();
    EXPECT_EQ(1, LogCount("CMD LX0"));
    // The second write skips the download but still sends its write command to the chip.
    EXPECT_EQ(2, LogCount("CMD WT0,FF,0"));
    // The bytes stay the same and only the flag is set: the flag alone decides on a download, not
    // a comparison of contents.
    ImageChanged = 1;
    Run(BankWriteWorker);
    EXPECT_EQ(2, LogCount("CMD LX0"));
}

TEST_F(SimOperationTest, CompareDifferenceShowsVerifyErrorAfterTheFinish) {
    ASSERT_TRUE(Attach({33, "1.58", "40", true, {}}));
    SetRange(0x100, 0x1FF, 0, 0);
    FillRandom(0, 0x100, 9);
    SetKind(KindWrite);
    Run(BankWriteWorker);
    // Inverting the byte makes sure that it differs. On this byte device in mode 0, image offset
    // 0x42 belongs to device address 0x100 + 0x42 = 0x142, the address expected in the box.
    image[0x42] = static_cast<uint8_t>(~image[0x42]);
    // Changing the image directly does not set the flag. Without this line the comparison would
    // use the buffer left from the write and find no difference.
    ImageChanged = 1;
    SetKind(KindCompare);
    Run(BankWriteWorker);
    ExpectEndedCleanly();
    ASSERT_EQ(1u, ui.Boxes().size());
    char want[96];
    // The chip still holds the byte from before the inversion, which is the inverse of the present
    // one. The cast is needed because ~ works on an int, and %02X would otherwise print eight
    // digits.
    std::snprintf(want, sizeof want,
                  "Verify Error\nADDRESS=00142\nBUFFER-DATA=%02X\nDEVICE-DATA=%02X", image[0x42],
                  static_cast<uint8_t>(~image[0x42]));
    EXPECT_EQ(want, ui.Boxes()[0].text);
    EXPECT_FALSE(ui.Boxes()[0].progressOpen);
    EXPECT_TRUE(ui.Boxes()[0].mainEnabled);
    EXPECT_EQ(OperationOutcome::ChipFault, LastOperation.outcome);
    EXPECT_EQ(0x142u, LastOperation.address);
}

// One injected fault and how the operation ends.
struct FaultCase {
    const char *name;
    int model;
    const char *firmware;
    // Switches for the simulator, with a switch and its value as separate elements. The test also
    // looks at the second element to recognise a failed write command.
    std::vector<std::string> switches;
    bool read;         // the read worker, else the write worker
    // Compared with the start of the box's text, so a case may leave off a part that varies, such
    // as the check sum.
    const char *box;   // the last box, "" for none
    bool boxWhileOpen; // the box comes before the finish
    OperationOutcome outcome;
    const char *logText; // a wire log text and how often it occurs; -1: not checked
    int logCount;
};

// GoogleTest finds this by its argument's type and prints the case's name in a failure; without it
// the struct would be shown as raw bytes.
void PrintTo(const FaultCase &c, std::ostream *out) {
    *out << c.name;
}

class InjectedFault : public SimOperationTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFault, EndsWithItsMessageAndTheWindowEnabled) {
    const FaultCase c = GetParam();
    ASSERT_TRUE(Attach({c.model, c.firmware, "40", true, c.switches}));
    // These 2048 bytes make eight full blocks of 255 and one of 8 in the block form, so faults in
    // a later block or partway through the transfer have something to hit.
    SetRange(0x100, 0x8FF, 0, 0);
    FillRandom(0, 0x800, 21);
    SetKind(KindWrite);
    // The buffer matched the image before a read, as after a write.
    if (c.read)
        ImageChanged = 0;
    Run(c.read ? BankReadWorker : BankWriteWorker);
    ExpectEndedCleanly();
    EXPECT_EQ(0u, LastBox(ui).find(c.box)) << LastBox(ui);
    // One failure, one box: never the link's notice and then the worker's about the same thing.
    EXPECT_EQ(1u, ui.Boxes().size()) << ::testing::PrintToString(ui.BoxTexts());
    if (!ui.Boxes().empty()) {
        if (std::string(c.box) == PortErrorMessage) {
            // The link's own box, without an icon, at the read that finds the port gone
            // (wherever that is), and the only one.
            EXPECT_EQ(1u, ui.Boxes().size()) << "one box for a failed port";
        } else {
            EXPECT_EQ(c.boxWhileOpen, ui.Boxes().back().progressOpen);
            // Either icon will do; what is excluded is a box with neither, which is how the link's
            // own notice looks.
            EXPECT_NE(0u, ui.Boxes().back().style & (MbIconWarning | MbIconInformation));
        }
    }
    EXPECT_EQ(c.outcome, LastOperation.outcome);
    if (c.logCount >= 0) {
        // Read only for the failure message, which shows the last 3000 characters of the log.
        std::string log = sim.ReadLog();
        EXPECT_EQ(c.logCount, SettledLogCount(c.logText, c.logCount))
            << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }
    // A download that did not finish, or a read that did not, leaves the programmer's buffer
    // unlike the image. (A write whose bank command failed had its download done.)
    const bool bankCommandFailed = c.switches.size() == 2 && c.switches[1].rfind("WT=", 0) == 0;
    // Two failures are left out. A refused write command comes after a complete download, so the
    // buffer does match the image. A refused attention comes before the read command, so the
    // buffer has not been touched. For the reads the flag was cleared above, so a 1 here was set
    // by the worker.
    if (c.outcome != OperationOutcome::Succeeded && !bankCommandFailed &&
        std::string(c.box) != "Confirm communication with Quorvel.") {
        EXPECT_EQ(1, ImageChanged.load());
    }
    if (c.outcome == OperationOutcome::LinkFault) {
        EXPECT_TRUE(LinkInDoubt());
    }
}

// The cases keep only a pointer to this text, so it must live as long as they do; a local or
// temporary string would leave them dangling. The check sum is left off because the box is
// compared by its beginning.
const std::string WriteOk = "Write\n(The rest 0 Times)OK\nCheck Sum:";

using O = OperationOutcome;
const char *Downloaded = DownloadFailedMessage;
const char *Uploaded = UploadFailedMessage;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Transfers, InjectedFault, ::testing::Values(
    FaultCase{"HeaderSumWrongFourTimes", 33, "1.58", {"--nak-header", "S:4"}, false, WriteOk.c_str(), false, O::Succeeded, "XFER header A", 5},
    FaultCase{"HeaderRefusedFiveTimes", 33, "1.58", {"--nak-header", "P:5"}, false, "Parameter Error(SYSTEM)", false, O::LinkFault, "XFER header A", 5},
    FaultCase{"BlockSumWrongTwice", 33, "1.58", {"--nak-block", "S:2"}, false, WriteOk.c_str(), false, O::Succeeded, "FAULT download block", 2},
    FaultCase{"BlockSumWrongFiveTimes", 22, "1.35", {"--nak-block", "S:5"}, false, "Sum Check ErrorSYSTEM)", false, O::LinkFault, "XFER block len=255 at 00100", 5},
    FaultCase{"ProgrammerStopsTheDownload", 33, "1.58", {"--stop-block", "3"}, false, Downloaded, false, O::LinkFault, "REPLY 34", 1},
    FaultCase{"BlockDownloadRefusedAtOnce", 33, "1.58", {"--error", "LX=22"}, false, Downloaded, false, O::LinkFault, "CMD WT", 0},
    FaultCase{"RawDownloadRefusedAtOnce", 33, "1.56", {"--error", "LB=20"}, false, Downloaded, false, O::LinkFault, "CMD WT", 0},
    FaultCase{"MoveRefused", 33, "1.56", {"--error", "BM=01"}, false, Downloaded, false, O::LinkFault, "CMD WT", 0},
    FaultCase{"WriteError", 33, "1.58", {"--error", "WT=11,01234,5A,00"}, false, "Write Error\nADDRESS=01234\nBUFFER-DATA=5A\nDEVICE-DATA=00", false, O::ChipFault, "CMD A0", 1},
    FaultCase{"UnknownErrorCode", 33, "1.58", {"--error", "WT=31"}, false, NoSuccessReportMessage, false, O::LinkFault, "", -1},
    // Damaged on the line: never a success, never the chip's fault.
    FaultCase{"WriteSuccessWithAShortSum", 33, "1.58", {"--error", "WT=00,D41"}, false, GarbledReplyMessage, false, O::LinkFault, "", -1},
    FaultCase{"WriteSuccessWithTwoFields", 22, "1.34", {"--error", "WT=00,D419,0"}, false, GarbledReplyMessage, false, O::LinkFault, "", -1},
    FaultCase{"WriteStatusDamaged", 33, "1.58", {"--error", "WT=0G,D419"}, false, GarbledReplyMessage, false, O::LinkFault, "", -1},
    FaultCase{"WriteErrorWithAShortAddress", 33, "1.58", {"--error", "WT=11,0123,5A,00"}, false, GarbledReplyMessage, false, O::LinkFault, "", -1},
    FaultCase{"VerifyErrorWithoutItsFields", 33, "1.58", {"--error", "WT=12"}, false, GarbledReplyMessage, false, O::LinkFault, "", -1},
    FaultCase{"BankSelectRefused", 33, "1.58", {"--error", "A0=20"}, false, "Parameter Error(SYSTEM)", false, O::LinkFault, "", -1},
    FaultCase{"BankSelectDamaged", 33, "1.58", {"--error", "A0=0G"}, false, GarbledReplyMessage, false, O::LinkFault, "", -1},
    FaultCase{"SilentAtTheBlockDownloadCommand", 33, "1.58", {"--silent-after", "4"}, false, Downloaded, false, O::LinkFault, "CMD LX0", 1},
    FaultCase{"SilentAtTheRawDownloadCommand", 33, "1.56", {"--silent-after", "4"}, false, Downloaded, false, O::LinkFault, "CMD LB", 1},
    FaultCase{"SilentAtTheMove", 33, "1.56", {"--silent-after", "5"}, false, Downloaded, false, O::LinkFault, "CMD BM0", 1},
    FaultCase{"SilentAtTheRawDownloadEnd", 33, "1.56", {"--download-end", "silent"}, false, Downloaded, false, O::LinkFault, "FAULT silent at the end", 1},
    FaultCase{"SilentAtTheBlockDownloadEnd", 22, "1.37", {"--download-end", "silent"}, false, Downloaded, false, O::LinkFault, "FAULT silent at the end", 1},
    FaultCase{"RawDownloadEndsWithAnError", 22, "1.34", {"--download-end", "32"}, false, "Communication Time Out(SYSTEM)", false, O::LinkFault, "CMD WT", 0},
    FaultCase{"BlockDownloadEndsWithAnError", 33, "1.58", {"--download-end", "30"}, false, "Sum Check ErrorSYSTEM)", false, O::LinkFault, "CMD WT", 0},
    FaultCase{"UploadSumWrongFiveTimes", 33, "1.58", {"--bad-upload-check", "5"}, true, Uploaded, false, O::LinkFault, "upload given up by the host", 1},
    FaultCase{"SilentAtTheUploadCommand", 22, "1.34", {"--silent-after", "5"}, true, Uploaded, false, O::LinkFault, "CMD SB", 1},
    FaultCase{"UnpluggedDuringTheDownload", 33, "1.56", {"--unplug-after", "600"}, false, PortErrorMessage, false, O::LinkFault, "STOP reason=unplugged", 1},
    FaultCase{"UploadSumWrongThreeTimes", 33, "1.58", {"--bad-upload-check", "3"}, true, "Check Sum OK\nCheck Sum:", false, O::Succeeded, "upload block refused with S", 3},
    FaultCase{"UploadHeaderWrongFourTimes", 33, "1.58", {"--bad-upload-header", "4"}, true, "Check Sum OK\nCheck Sum:", false, O::Succeeded, "upload header refused with S", 4},
    FaultCase{"UploadHeaderWrongFiveTimes", 33, "1.58", {"--bad-upload-header", "5"}, true, Uploaded, false, O::LinkFault, "upload given up by the host", 1},
    FaultCase{"RawUploadStalls", 33, "1.56", {"--split-reply", "SB=4000"}, true, Uploaded, false, O::LinkFault, "", -1},
    FaultCase{"UploadHeaderComesLate", 33, "1.58", {"--split-reply", "SX=300"}, true, "Check Sum OK\nCheck Sum:", false, O::Succeeded, "rest of the split reply to SX", 1},
    FaultCase{"BlockUploadStalls", 22, "1.35", {"--split-reply", "SX=4000"}, true, Uploaded, false, O::LinkFault, "upload given up", 0},
    FaultCase{"ReadRefused", 22, "1.37", {"--error", "RD=14"}, true, "You Do Not Select Device", true, O::LinkFault, "CMD SX", 0},
    FaultCase{"ReadSuccessDamaged", 22, "1.37", {"--error", "RD=01,12345"}, true, GarbledReplyMessage, true, O::LinkFault, "CMD SX", 0},
    FaultCase{"AttentionRefused", 22, "1.37", {"--error", "ON=22"}, true, "Confirm communication with Quorvel.", true, O::LinkFault, "CMD RD", 0}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(SimOperationTest, SuccessfulFaultCasesShowTheWriteBox) {
    // Four refusals of the header and four of the block are the most that can be survived: in the
    // cases above, the fifth ends the operation.
    ASSERT_TRUE(Attach({33, "1.58", "40", true, {"--nak-header", "P:4", "--nak-block", "P:4"}}));
    SetRange(0, 0x7FF, 0, 0);
    FillRandom(0, 0x800, 21);
    SetKind(KindWrite);
    Run(BankWriteWorker);
    EXPECT_EQ(0u, LastBox(ui).find(WriteOk));
    // The chip's contents are checked too, since a success box alone would not show that a block
    // sent again went to the right place.
    std::vector<uint8_t> chip = Chip();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x800, chip.begin()));
}

TEST_F(SimOperationTest, OneAddressRangeWrittenAndRead) {
    ASSERT_TRUE(Attach({22, "1.34", "40", true, {}}));
    SetRange(0x7FF, 0x7FF, 0x10, 0);
    image[0x10] = 0x5A;
    SetKind(KindWrite);
    Run(BankWriteWorker);
    // With a single byte the check sum is the byte itself, padded to four digits.
    EXPECT_EQ(WriteOk + "005A", LastBox(ui));
    EXPECT_EQ(1, LogCount("CMD LB1"));
    // The raw form needs a move to bring the data to its address when the range does not start at
    // 0, here to 7FF.
    EXPECT_EQ(1, LogCount("CMD BM0,0,7FF"));
    // Cleared first, so that the 5A found afterwards can only have come from the read.
    image[0x10] = 0;
    Run(BankReadWorker);
    EXPECT_EQ(0x5A, image[0x10]);
}
// The work done and reported, and then the return to the first bank goes unanswered: the result
// and the lost programmer are told in one box, and the next command connects again.
struct ClosingCase {
    const char *name;
    int kind;
    const char *firmware;
    long silentAfter; // the commands answered: everything but the closing "A0"
    const char *result;
};

void PrintTo(const ClosingCase &c, std::ostream *out) {
    *out << c.name;
}

class ClosingSelectUnanswered : public SimOperationTest,
                                public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingSelectUnanswered, OneBoxWithTheResultAndTheLinkInDoubt) {
    const ClosingCase c = GetParam();
    ASSERT_TRUE(
        Attach({33, c.firmware, "40", true, {"--silent-after", std::to_string(c.silentAfter)}}));
    // The range must start at address 0: any other start adds a BM0 command to the raw form, and
    // silentAfter would then run out before the closing select.
    SetRange(0, 0x3FF, 0, 0);
    FillRandom(0, 0x400, 4);
    SetKind(c.kind);
    // Checked beforehand, so that the doubt found after the run was caused by the run.
    ASSERT_FALSE(LinkInDoubt());
    // Write and program share one worker, which tells them apart by the kind set above.
    Run(c.kind == KindBlankCheck ? BlankCheckWorker
        : c.kind == KindRead     ? BankReadWorker
                                 : BankWriteWorker);
    ExpectEndedCleanly();
    ASSERT_EQ(1u, ui.Boxes().size()) << ::testing::PrintToString(ui.BoxTexts());
    EXPECT_EQ(0u, ui.Boxes()[0].text.find(c.result)) << ui.Boxes()[0].text;
    EXPECT_NE(std::string::npos, ui.Boxes()[0].text.find("Quorvel did not answer after this."));
    EXPECT_FALSE(ui.Boxes()[0].progressOpen);
    // The chip's work was finished and reported before the silence, so the outcome stays a success
    // although the link is in doubt. A silence during the work gives LinkFault instead.
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    EXPECT_TRUE(LinkInDoubt()) << "the next command must connect again";
    // Shows that the simulator really fell silent; with a wrong count in silentAfter the closing
    // select might have been answered.
    EXPECT_EQ(1, SettledLogCount("FAULT silent after", 1));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Operations, ClosingSelectUnanswered, ::testing::Values(
    // ON, VR, 33, A0, LX0, WT; then the closing A0.
    ClosingCase{"Write", KindWrite, "1.58", 6, "Write\n(The rest 0 Times)OK\nCheck Sum:"},
    // ON, VR, 33, A0, LB (no BM0 for a range from address 0), PG.
    ClosingCase{"RawProgram", KindProgram, "1.56", 6, "Program\n(The rest 0 Times)OK\nCheck Sum:"},
    // ON, VR, 33, A0, RD, SX.
    ClosingCase{"Read", KindRead, "1.58", 6, "Check Sum OK\nCheck Sum:"},
    // A0, BL.
    ClosingCase{"BlankCheck", KindBlankCheck, "1.58", 2, "Blank Check OK"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(SimOperationTest, FailedReadLeavesTheNextWriteToDownloadAgain) {
    // Five wrong headers are enough to make the upload fail. The write before it uploads nothing,
    // so the fault waits for the read.
    ASSERT_TRUE(Attach({33, "1.58", "40", true, {"--bad-upload-header", "5"}}));
    SetRange(0, 0x3FF, 0, 0);
    FillRandom(0, 0x400, 8);
    SetKind(KindWrite);
    Run(BankWriteWorker);
    EXPECT_EQ(0, ImageChanged.load());
    // The programmer reads the chip into its buffer; the upload to the image fails.
    SetKind(KindRead);
    Run(BankReadWorker);
    EXPECT_EQ(OperationOutcome::LinkFault, LastOperation.outcome);
    // The buffer now holds what was read from the chip and the image never received it, so the two
    // can no longer be taken as alike.
    EXPECT_EQ(1, ImageChanged.load());
    SetKind(KindWrite);
    Run(BankWriteWorker);
    EXPECT_EQ(OperationOutcome::Succeeded, LastOperation.outcome);
    // The second write downloads again although the image was not edited in between, because the
    // failed read set the flag.
    EXPECT_EQ(2, SettledLogCount("CMD LX0", 2));
}

TEST_F(SimOperationTest, BlockDownloadOfWholeBlocksEndsWithAnEmptyBlock) {
    ASSERT_TRUE(Attach({33, "1.58", "40", true, {}}));
    // Two full blocks of 255 bytes: an 'E' header with no data follows them, then the end.
    SetRange(0x10, 0x10 + 2 * 255 - 1, 0, 0);
    FillRandom(0, 2 * 255, 12);
    SetKind(KindWrite);
    Run(BankWriteWorker);
    ExpectEndedCleanly();
    EXPECT_EQ(0u, LastBox(ui).find(WriteOk));
    // The first block goes under an 'A' header that carries the start address, and the blocks
    // after it go under 'E' headers. That is why just one 'E' header with 255 bytes is expected
    // for two full blocks.
    EXPECT_EQ(1, SettledLogCount("XFER header A 000010 len=255", 1));
    EXPECT_EQ(1, LogCount("XFER header E 303030 len=255"));
    EXPECT_EQ(1, LogCount("XFER header E 303030 len=0"));
    EXPECT_EQ(1, LogCount("XFER header F 454E44 len=0"));
    const std::string log = sim.ReadLog();
    // The counts say nothing about order, so the positions in the log show that the empty block
    // comes before the end header.
    EXPECT_LT(log.find("header E 303030 len=0"), log.find("header F 454E44"));
    std::vector<uint8_t> chip = Chip();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 2 * 255, chip.begin() + 0x10));
}
} // namespace
