// The Quorvel-22/33 blank check from a start address anywhere in the device, run as the main
// window launches it over the in-process simulator: the banks selected, the range checked in each,
// and what the user is told.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "operations/checks/blank_check.h"
#include "sim/sim_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {
const RigDevice Am27C256{0x23, " AMD", "Am27C256", "EP", false};
const RigDevice Hn27C4000{0xA3, " HITACHI", "HN27C4000", "EP", true};
const RigDevice Upd27C8000{0xB0, " NEC", "uPD27C8000", "EP", true};
const RigDevice M27C160{0xC0, " SGS-THOMSON", "M27C160", "EP", true};

const Form &BlockForm(int model) {
    for (const Form &form : Forms)
        if (form.model == model && form.fast)
            return form;
    return Forms[0];
}

struct BlankCase {
    const char *name;
    int model;
    RigDevice device;
    uint32_t deviceStart;
    bool notBlank; // one cell of the chip is not blank
    uint32_t notBlankAt, notBlankData;
    std::vector<std::string> wire; // the bank selects and checks, in order
    std::string box;
};

class BankedBlankCheck : public SimCommandRig {
protected:
    // The bank selects and blank checks the program sent, without their line ends.
    static std::vector<std::string> ChecksSent(const std::string &written) {
        std::vector<std::string> sent;
        std::istringstream lines(written);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const bool select = line.size() == 2 && line[0] == 'A' &&
                                std::isdigit(static_cast<unsigned char>(line[1]));
            if (select || line.rfind("BL", 0) == 0)
                sent.push_back(line);
        }
        return sent;
    }
};

TEST_F(BankedBlankCheck, ChecksTheDeviceFromItsStartBankByBank) {
    const std::string ok = BlankCheckOkText;
    const BlankCase cases[] = {
        // A start in a later bank: the banks before it are not selected, and the start is taken
        // within its own bank, not refused as past the first bank's end.
        {"0xB0 from inside the second bank, blank",
         33,
         Upd27C8000,
         0x40100,
         false,
         0,
         0,
         {"A1", "BL100,3FFFF", "A0"},
         ok},
        {"0xB0 from inside the second bank, a cell before the start",
         33,
         Upd27C8000,
         0x40100,
         true,
         0x400FF,
         0x1234,
         {"A1", "BL100,3FFFF", "A0"},
         ok},
        {"0xB0 from inside the second bank, its last word not blank",
         33,
         Upd27C8000,
         0x40100,
         true,
         0x7FFFF,
         0x1234,
         {"A1", "BL100,3FFFF", "A0"},
         "Blank Check Error\nAddress:    000BFFFF\nData:     1234"},
        {"0xC0 from inside the third bank, blank",
         33,
         M27C160,
         0x90000,
         false,
         0,
         0,
         {"A2", "BL10000,3FFFF", "A3", "BL0,3FFFF", "A0"},
         ok},
        {"0xC0 from the fourth bank's first word",
         33,
         M27C160,
         0xC0000,
         false,
         0,
         0,
         {"A3", "BL0,3FFFF", "A0"},
         ok},
        {"0xC0 from inside the second bank, the fourth not blank",
         33,
         M27C160,
         0x40100,
         true,
         0xC0005,
         0x00FF,
         {"A1", "BL100,3FFFF", "A2", "BL0,3FFFF", "A3", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    00180005\nData:     00FF"},
        // A start within the first bank: every later bank is checked from its first word.
        {"0xB0 from inside the first bank, the second's first word not blank",
         33,
         Upd27C8000,
         0x100,
         true,
         0x40000,
         0x1234,
         {"A0", "BL100,3FFFF", "A1", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    00080000\nData:     1234"},
        {"0xB0 from the first bank's last word, the second's first word not blank",
         33,
         Upd27C8000,
         0x3FFFF,
         true,
         0x40000,
         0xFFFE,
         {"A0", "BL3FFFF,3FFFF", "A1", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    00080000\nData:     FFFE"},
        {"0xC0 from inside the first bank, the third's first word not blank",
         33,
         M27C160,
         0x100,
         true,
         0x80000,
         0x0000,
         {"A0", "BL100,3FFFF", "A1", "BL0,3FFFF", "A2", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    00100000\nData:     0000"},
        {"0xC0 from inside the first bank, blank",
         33,
         M27C160,
         0x100,
         false,
         0,
         0,
         {"A0", "BL100,3FFFF", "A1", "BL0,3FFFF", "A2", "BL0,3FFFF", "A3", "BL0,3FFFF", "A0"},
         ok},
        // From the device's first word, as ever.
        {"0xB0 from 0, blank",
         33,
         Upd27C8000,
         0,
         false,
         0,
         0,
         {"A0", "BL0,3FFFF", "A1", "BL0,3FFFF", "A0"},
         ok},
        {"0xC0 from 0, the third bank not blank",
         33,
         M27C160,
         0,
         true,
         0x80010,
         0xFFFE,
         {"A0", "BL0,3FFFF", "A1", "BL0,3FFFF", "A2", "BL0,3FFFF", "A0"},
         "Blank Check Error\nAddress:    00100010\nData:     FFFE"},
        // One bank: from the start to the device's end.
        {"one-bank byte device from inside it",
         22,
         Am27C256,
         0x10,
         true,
         0x100,
         0x5A,
         {"A0", "BL10,7FFF", "A0"},
         "Blank Check Error\nAddress:    00000100\nData:     005A"},
        {"one-bank word device from inside it",
         33,
         Hn27C4000,
         0x100,
         false,
         0,
         0,
         {"A0", "BL100,3FFFF", "A0"},
         ok},
    };
    for (const BlankCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Form &form = BlockForm(c.model);
        SimConfig config;
        config.model = c.model;
        config.firmware = form.firmware;
        config.hasDevice = true;
        config.deviceCode = c.device.code;
        config.deviceMaker = c.device.maker;
        config.deviceName = c.device.name;
        config.notBlank = c.notBlank;
        config.notBlankAddress = c.notBlankAt;
        config.notBlankData = c.notBlankData;
        SimPort &port = AttachProgrammer(config);
        // The user's own end never limits the check: the launch's set-up puts the device's back.
        Select(form, c.device, c.deviceStart, 0xFF, 0);

        const CommandCourse course = RunCommand(Op::BlankCheck);
        ASSERT_EQ(&port, CurrentPort()) << "the check connected again";
        EXPECT_EQ(c.wire, ChecksSent(port.Written()));
        EXPECT_EQ(std::vector<std::string>{c.box}, course.boxes);
        const bool blank = c.box == ok;
        EXPECT_EQ(blank ? OperationOutcome::Succeeded : OperationOutcome::ChipFault,
                  course.outcome);
        EXPECT_EQ(!blank, LastOperation.hasAddress);
        EXPECT_TRUE(course.progressClosed && course.mainEnabled && course.locksReleased);
    }
}
} // namespace
