// The blank check's command texts, bank table and reply fields, and the worker over a port that
// fails under it.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "devices/device_selection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/banks/banks.h"
#include "operations/checks/blank_check.h"
#include "operations/frame/operation.h"
#include "tests/support/recording_ui.h"

namespace {
// Checks the blank check from its parts up to a whole run. The first tests fix the exact command
// and error texts, the bank count and last address for a device code, and what each reply line
// parses to. The worker test then joins these over a fake serial port that starts failing at a
// chosen write, and expects one port error and no success. That test sets up shared global state
// for the UI, link and device selection, so each round fills it before the worker runs and
// detaches the port and UI afterwards.
TEST(BlankCheckTexts, CommandsAndErrorBox) {
    EXPECT_EQ("RB 0,7FFF\r\n", Quorvel11BlankCheckCommand(0, 0x7FFF));
    EXPECT_EQ("RB 10,1FFFF\r\n", Quorvel11BlankCheckCommand(0x10, 0x1FFFF));
    EXPECT_EQ("BL0,3FFFF\r\n", BankBlankCheckCommand(0, 0x3FFFF));
    // Addresses are upper-case hex without padding, and this command has no space after BL, so
    // start 0xA reads as BLA.
    EXPECT_EQ("BLA,FF\r\n", BankBlankCheckCommand(0xA, 0xFF));
    EXPECT_EQ("A0\r\n", BankSelectCommand(0));
    EXPECT_EQ("A3\r\n", BankSelectCommand(3));
    // The box pads the address to eight digits and the data to four, so byte 0x5A shows as 005A.
    EXPECT_EQ("Blank Check Error\nAddress:    00001234\nData:     005A",
              BlankCheckErrorText(0x1234, 0x5A));
    EXPECT_EQ("Blank Check Error\nAddress:    00100010\nData:     FFFE",
              BlankCheckErrorText(0x100010, 0xFFFE));
}

TEST(BlankCheckTexts, BankTable) {
    struct Case {
        uint8_t code;
        uint32_t deviceEnd;
        int count;
        uint32_t end;
    };
    // Codes 0xB0 and 0xC0 give a fixed end of 0x3FFFF per bank, whatever device end is passed:
    // 0xFF and 0x7FFFF both come back as 0x3FFFF. The other codes here are one bank that ends at
    // the device end, even an odd one such as 0x123.
    for (Case c : {Case{0xB0, 0xFF, 2, 0x3FFFF}, Case{0xC0, 0x7FFFF, 4, 0x3FFFF},
                   Case{0x23, 0x7FFF, 1, 0x7FFF}, Case{0xA3, 0x3FFFF, 1, 0x3FFFF},
                   Case{0xB1, 0x123, 1, 0x123}}) {
        // The cast makes the trace print a number; a uint8_t would stream as a character.
        SCOPED_TRACE(int(c.code));
        BlankCheckBanks banks = BlankCheckBankTable(c.code, c.deviceEnd);
        EXPECT_EQ(c.count, banks.count);
        EXPECT_EQ(c.end, banks.endAddress);
    }
}

// Blank only when the reply says so; a location not blank only with its address and data in
// digits; anything else (a status of another command, a NUL where NG stood, a short line) is a
// damaged reply, neither blank nor a report of the chip.
TEST(BlankCheckReplies, Quorvel11) {
    struct Case {
        std::string reply;
        bool blank, notBlank, outOfRange;
        uint32_t address, data;
    };
    // A location needs exactly five address digits and two data digits, then CR LF, so 0123 or a
    // trailing space garbles the line. An address-over reply counts as not blank but leaves
    // address and data at 0. The rows with a NUL pass their length, 17, because a plain literal
    // would end at the NUL.
    const Case cases[] = {
        {"RB OK\r\n", true, false, false, 0, 0},
        {"RB NG  01234 5A\r\n", false, true, false, 0x1234, 0x5A},
        {"RB NG  1FFFF 00\r\n", false, true, false, 0x1FFFF, 0},
        {"RB NG  address over\r\n", false, true, true, 0, 0},
        {"RB NG\r\n", false, false, false, 0, 0},
        {"RB NG  0123 5A\r\n", false, false, false, 0, 0},
        {"RB NG  01234 5A \r\n", false, false, false, 0, 0},
        {"RB NG  0123G 5A\r\n", false, false, false, 0, 0},
        {"RB 02\r\n", false, false, false, 0, 0},
        {std::string("\0B NG  01234 5A\r\n", 17), false, false, false, 0, 0},
        {std::string("RB \0G  01234 5A\r\n", 17), false, false, false, 0, 0},
        {"RB OK \r\n", false, false, false, 0, 0},
        {"RB OK\n", false, false, false, 0, 0},
        {"22\r\n", false, false, false, 0, 0},
        {"", false, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reply));
        Quorvel11BlankReply r = ParseQuorvel11BlankReply(c.reply);
        EXPECT_EQ(c.blank, r.Blank());
        EXPECT_EQ(c.notBlank, r.notBlank);
        // Exactly one of blank, not blank and garbled holds for a reply, so the expected value
        // follows from the other two.
        EXPECT_EQ(!c.blank && !c.notBlank, r.garbled);
        EXPECT_EQ(c.outOfRange, r.addressOutOfRange);
        EXPECT_EQ(c.address, r.address);
        EXPECT_EQ(c.data, r.data);
    }
}

TEST(BlankCheckReplies, Banked) {
    struct Case {
        std::string reply;
        int wordDevice;
        bool readable;
        bool refused;
        uint8_t status;
        uint32_t address, data;
    };
    // The status is read as hex, so 10 is 0x10. Data takes two digits for a byte device and four
    // for a word device, which is why 10:00010,5A is readable with wordDevice 0 and not with 1.
    const Case cases[] = {
        {"00\r\n", 0, true, false, 0, 0, 0},
        {"10:00010,5A\r\n", 0, true, false, 0x10, 0x10, 0x5A},
        {"10:00010,FFFE\r\n", 1, true, false, 0x10, 0x10, 0xFFFE},
        {"10:3FFFF,00\r\n", 0, true, false, 0x10, 0x3FFFF, 0},
        // A refusal in the programmer's words, not a location.
        {"20\r\n", 0, false, true, 0x20, 0, 0},
        // Damaged: the status, the fields' digits or lengths, the line's end.
        {"0\r\n", 0, false, false, 0, 0, 0},
        {"\r\n", 0, false, false, 0, 0, 0},
        {"??\r\n", 0, false, false, 0, 0, 0},
        {"1*:00010,5A\r\n", 0, false, false, 0, 0, 0},
        {"10:0010,5A\r\n", 0, false, false, 0x10, 0, 0},
        {"10:00010,5A\r\n", 1, false, false, 0x10, 0, 0},
        {"10:00010,5Z\r\n", 0, false, false, 0x10, 0, 0},
        {"10:00010\r\n", 0, false, false, 0x10, 0, 0},
        {"10:D41B\r\n", 0, false, false, 0x10, 0, 0},
        {std::string("00\0\r\n", 5), 0, false, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reply));
        BankBlankReply r = ParseBankBlankReply(c.reply, c.wordDevice);
        EXPECT_EQ(c.readable, r.readable);
        EXPECT_EQ(c.refused, r.refused);
        // The status is compared only for readable replies; the values in the other rows are not
        // checked.
        if (c.readable) {
            EXPECT_EQ(c.status, r.status);
        }
        EXPECT_EQ(c.address, r.address);
        EXPECT_EQ(c.data, r.data);
    }
}
// A programmer that answers "00" to every line it gets, on a port whose `failAt`-th write fails:
// the adapter is gone from then on, reads and writes alike.
class FailingPort final : public SerialPort {
public:
    explicit FailingPort(int failAt, const char *answer) : failAt_(failAt), answer_(answer) {}
    bool SetLine(const PortLine &) override { return true; }
    bool SetTimeouts(const PortTimeouts &) override { return true; }
    void PurgeReceive() override {}
    int ClearErrors() override { return 0; }
    long Write(const uint8_t *data, std::size_t size) override {
        // Counting starts at 1 and the count rises before the test, so failAt 1 fails the very
        // first write. Nothing resets gone_, so later calls fail too.
        if (++writes_ == failAt_)
            gone_ = true;
        if (gone_)
            return -1;
        // The answer is queued once per line end, not per write, so a command sent in pieces gets
        // one answer. The size test keeps an empty write from indexing before the data.
        if (size > 0 && data[size - 1] == '\n')
            pending_.insert(pending_.end(), answer_.begin(), answer_.end());
        return static_cast<long>(size);
    }
    PortRead ReadByte(uint8_t &byte) override {
        // Tested before the queue, so answer bytes still waiting are lost once the adapter is
        // gone.
        if (gone_)
            return PortRead::Error;
        if (pending_.empty())
            return PortRead::Nothing;
        byte = static_cast<uint8_t>(pending_.front());
        pending_.pop_front();
        return PortRead::Byte;
    }

private:
    int failAt_;
    int writes_ = 0;
    bool gone_ = false;
    std::string answer_;
    std::deque<char> pending_;
};

TEST(BlankCheckWorker, ACheckThatCannotBeSentIsNeverBlank) {
    struct Case {
        int model;
        int failAt; // the write that fails: the check command itself, or the select before it
        const char *answer;
    };
    // The answers are the ones that mean blank, so a worker that overlooked the failed write could
    // take one for success.
    for (const Case c : {Case{33, 1, "00\r\n"}, Case{33, 2, "00\r\n"}, Case{22, 2, "00\r\n"},
                         Case{11, 1, "RB OK\r\n"}}) {
        SCOPED_TRACE(testing::Message() << c.model << " write " << c.failAt);
        RecordingUi ui;
        ui.BeginOperation();
        SetUi(&ui);
        SetReplyWaitLimit(200);
        AttachLinkPort(std::make_unique<FailingPort>(c.failAt, c.answer));
        ProgrammerModel = c.model;
        // Fresh states keep one round's selection and range from reaching the next.
        DeviceSelection = DeviceSelectionState{};
        DeviceSelection.Selected = 1;
        DeviceSelection.DeviceCode = 0x40;
        OperationRange = OperationRangeState{};
        OperationRange.DeviceEnd = 0x1FFFF;
        // The window handle is just a non-null number; no real window stands behind it.
        BlankCheckWorker(reinterpret_cast<WindowRef>(0x1234));
        // Comparing the whole list also proves that no second box, such as a blank result, was
        // shown.
        EXPECT_EQ(std::vector<std::string>{PortErrorMessage}, ui.BoxTexts());
        for (const UiEvent &box : ui.Boxes())
            EXPECT_EQ(AppCaption, box.caption);
        EXPECT_NE(OperationOutcome::Succeeded, LastOperation.outcome);
        EXPECT_FALSE(ui.ProgressOpen());
        EXPECT_TRUE(ui.MainEnabled());
        EXPECT_LE(ui.LocksHeld(), 0);
        // Asked before the port is closed, while the link still shows what the worker left behind.
        EXPECT_TRUE(LinkInDoubt());
        CloseProgrammerPort();
        SetReplyWaitLimit(0);
        // The UI object is local to this round, so the global pointer must be cleared before it
        // goes out of scope.
        SetUi(nullptr);
    }
}
} // namespace
