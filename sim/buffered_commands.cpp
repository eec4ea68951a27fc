// Quorvel-22/33 commands, with the transfer commands handed on to their own files.
#include "sim/buffered_commands.h"

#include <algorithm>
#include <vector>

#include "link/hex_text.h"
#include "sim/block_transfer.h"
#include "sim/chip_cells.h"
#include "sim/programmer.h"
#include "sim/raw_transfer.h"
#include "sim/reply_text.h"

namespace qvsim {
namespace {

// Checks a device range g..f of the selected bank; replies and returns 0 when it is unusable.
bool CheckBankRange(SimProgrammer &sim, const std::vector<uint32_t> &args, size_t minArgs,
                    bool needsBuffer) {
    const SimSetup &setup = sim.setup;
    // The first failing test decides the status: 14 without a device, 20 for a bad range, 13 when
    // the buffer is too small.
    if (!setup.hasDevice) {
        Reply(sim, "14");
        return false;
    }
    // The count is tested first, so args[0] and args[1] exist when they are read; minArgs must
    // therefore be at least 2. The end must lie both inside the bank and inside the device.
    if (args.size() < minArgs || args.size() > 3 || args[0] > args[1] ||
        args[1] >= SimBankUnits(setup.device) ||
        AbsoluteUnit(sim, args[1]) > setup.device.lastAddress) {
        Reply(sim, "20");
        return false;
    }
    // Unit x lives at bufferStart + x * width, so the space is counted from unit 0 and not from g.
    // Start 0x100, f = 0xFF and width 2 need 0x300 bytes. The 64-bit sum can't wrap for a large
    // start.
    if (needsBuffer && setup.bufferStart + (static_cast<uint64_t>(args[1]) + 1) * Width(sim) >
                           kSimBankBufferBytes) {
        Reply(sim, "13");
        return false;
    }
    return true;
}

// Without a device, query 0 still succeeds with placeholder fields, whereas query 1 answers 14.
// Empty names go out as "-", so no field of the reply is blank.
void CommandUsageQuery(SimProgrammer &sim, const std::string &arg) {
    const SimSetup &setup = sim.setup;
    if (arg == "0") {
        if (!setup.hasDevice) {
            Reply(sim, "00:--,-,-,00,0");
            return;
        }
        std::string maker = setup.maker.empty() ? "-" : setup.maker;
        std::string name = setup.name.empty() ? "-" : setup.name;
        Reply(sim, Format("00:%02X,", setup.code) + maker + "," + name +
                       Format(",%02X,%d", setup.device.typeNumber, setup.device.word ? 1 : 0));
    } else if (arg == "1") {
        if (!setup.hasDevice)
            Reply(sim, "14");
        else
            Reply(sim, Format("00:%05X", setup.device.lastAddress));
    } else if (arg == "2") {
        Reply(sim, Format("00:%05X,%d", setup.bufferStart, setup.wordOrder));
    } else {
        Reply(sim, "20");
    }
}

void CommandDeviceSetup(SimProgrammer &sim, const std::string &arg) {
    size_t comma1 = arg.find(',');
    // The second search is skipped when there is no first comma, as npos + 1 would wrap to 0 and
    // start again from the front.
    size_t comma2 = comma1 == std::string::npos ? std::string::npos : arg.find(',', comma1 + 1);
    std::string codeText = Trim(arg.substr(0, comma1));
    if (comma2 == std::string::npos || codeText.size() > 2 || !AllHex(codeText)) {
        Reply(sim, "20");
        return;
    }
    uint8_t code = HexToByte(codeText.c_str(), static_cast<unsigned>(codeText.size()));
    // Blanks are trimmed before the cut to 31 characters. The name takes everything after the
    // second comma, further commas included.
    std::string maker = Trim(arg.substr(comma1 + 1, comma2 - comma1 - 1)).substr(0, 31);
    std::string name = Trim(arg.substr(comma2 + 1)).substr(0, 31);
    bool byFault = false;
    if (DeviceRefused(sim, code, byFault)) {
        if (byFault)
            LogFormat(sim.log, "FAULT", "device %02X refused", code);
        // A refusal also drops the device selected before, so range commands and erase answer 14
        // until a setup succeeds.
        sim.setup.hasDevice = false;
        Reply(sim, "21");
        return;
    }
    SelectDevice(sim, code, maker, name);
    const SimDevice &device = sim.setup.device;
    LogFormat(sim.log, "NOTE", "device %02X last=%05X %s banks=%d type=%02X", code,
              device.lastAddress, device.word ? "word" : "byte", device.banks, device.typeNumber);
    Reply(sim, Format("00:%05X", device.lastAddress));
}

void CommandBufferStart(SimProgrammer &sim, const std::string &arg) {
    std::vector<uint32_t> args;
    // The start must lie inside the bank buffer; whether a range fits behind it is tested only
    // when a command uses the buffer.
    if (!ParseHexArgs(arg, args) || args.size() != 1 || args[0] >= kSimBankBufferBytes) {
        Reply(sim, "20");
    } else {
        sim.setup.bufferStart = args[0];
        Reply(sim, "00");
    }
}

void CommandWordOrder(SimProgrammer &sim, const std::string &arg) {
    if (arg == "0" || arg == "1") {
        sim.setup.wordOrder = arg[0] - '0';
        Reply(sim, "00");
    } else {
        Reply(sim, "20");
    }
}

void CommandBank(SimProgrammer &sim, int k) {
    // With no device only bank 0 can be chosen. A refused number leaves the selected bank as it
    // was.
    int banks = sim.setup.hasDevice ? sim.setup.device.banks : 1;
    if (k < banks) {
        sim.setup.bank = k;
        Reply(sim, "00");
    } else {
        Reply(sim, "20");
    }
}

void CommandBlankCheck(SimProgrammer &sim, const std::string &arg) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args)) {
        Reply(sim, "20");
        return;
    }
    if (!CheckBankRange(sim, args, 2, false))
        return;
    // Stops at the first unit that isn't blank and reports its address within the bank, not within
    // the whole device.
    for (uint32_t x = args[0]; x <= args[1]; ++x) {
        uint32_t value = ReadUnit(sim, AbsoluteUnit(sim, x));
        if (value != BlankValue(sim)) {
            Reply(sim, Format("10:%05X,", x) + DataText(sim, value));
            return;
        }
    }
    Reply(sim, "00");
}

void CommandErase(SimProgrammer &sim) {
    if (!sim.setup.hasDevice) {
        Reply(sim, "14");
        return;
    }
    if (sim.setup.device.typeNumber == 0x00) {
        Reply(sim, "15");
        return;
    }
    // Erases the whole device, whatever bank is selected. The stuck cell is applied after the
    // fill, which would otherwise overwrite it.
    std::fill(sim.chip.begin(), sim.chip.begin() + SimDeviceBytes(sim.setup.device), uint8_t{0xFF});
    sim.chipChanged = true;
    ApplyStuckCell(sim);
    Reply(sim, "00");
}

// WT, PG, CP and RD over g..f of the selected bank.
void CommandChip(SimProgrammer &sim, const std::string &command, const std::string &arg) {
    std::vector<uint32_t> args;
    if (!ParseHexArgs(arg, args)) {
        Reply(sim, "20");
        return;
    }
    // The range has to fit the buffer as well as the device, since all four commands pair unit x
    // with buffer address start + x * w: start 0x100, width 2 and x = 3 give 0x106.
    if (!CheckBankRange(sim, args, 2, true))
        return;
    uint32_t g = args[0], f = args[1];
    unsigned w = Width(sim);
    uint32_t start = sim.setup.bufferStart;
    uint32_t sum = 0;
    // Reading copies the device into the buffer and can't fail once the range has passed. The
    // reply carries the 16-bit sum of the units read.
    if (command == "RD") {
        for (uint32_t x = g; x <= f; ++x) {
            uint32_t value = ReadUnit(sim, AbsoluteUnit(sim, x));
            SetBufferUnit(sim, start + x * w, value);
            sum += UnitSum(value);
        }
        Reply(sim, Format("00:%04X", SimSum16(sum)));
        return;
    }
    // Comparing stops at the first difference and reports the buffer's value first, then the
    // device's. Neither side is changed.
    if (command == "CP") {
        for (uint32_t x = g; x <= f; ++x) {
            uint32_t want = BufferUnit(sim, start + x * w);
            uint32_t have = ReadUnit(sim, AbsoluteUnit(sim, x));
            if (want != have) {
                Reply(sim, Format("12:%05X,", x) + DataText(sim, want) + "," + DataText(sim, have));
                return;
            }
            sum += UnitSum(have);
        }
        Reply(sim, Format("00:%04X", SimSum16(sum)));
        return;
    }
    // PG tests the entire range before the first write, so a unit that isn't blank leaves the
    // device untouched. It then falls through to the write loop it shares with WT.
    if (command == "PG") {
        for (uint32_t x = g; x <= f; ++x) {
            uint32_t have = ReadUnit(sim, AbsoluteUnit(sim, x));
            if (have != BlankValue(sim)) {
                Reply(sim, Format("10:%05X,", x) + DataText(sim, have));
                return;
            }
        }
    }
    for (uint32_t x = g; x <= f; ++x) {
        uint32_t want = BufferUnit(sim, start + x * w);
        uint32_t unit = AbsoluteUnit(sim, x);
        uint32_t have = ReadUnit(sim, unit);
        // Writing can only clear bits. With 0xF0 in the device and 0x3C wanted, the result is
        // 0x30; it is stored, and the mismatch then ends the command with status 11. Units written
        // before it keep their new values.
        uint32_t result = have & want;
        if (result != have)
            StoreUnit(sim, unit, result);
        if (result != want) {
            // A bit would have to go from 0 to 1: only erasing can do that.
            Reply(sim, Format("11:%05X,", x) + DataText(sim, want) + "," + DataText(sim, result));
            return;
        }
        sum += UnitSum(want);
    }
    Reply(sim, Format("00:%04X", SimSum16(sum)));
}

} // namespace

// Commands without arguments are matched on the full text, the others on their first two letters
// with the rest as the argument. Each handler sends its own reply; text that matches nothing gets
// 22.
void DispatchBuffered(SimProgrammer &sim, const std::string &text) {
    std::string command = text.substr(0, 2);
    std::string arg = text.size() > 2 ? text.substr(2) : "";
    // When the model and firmware have no block transfers, LX0 and SX fall through to the 22 of an
    // unknown command.
    bool blocks = SimFirmwareHasBlockTransfers(sim.config.model, sim.firmwareHundredths);
    if (text == "ON") {
        Reply(sim, "00");
    } else if (text == "VR") {
        Reply(sim, "00:" + sim.config.firmware);
    } else if (text == "33" && sim.config.model == 33) {
        Reply(sim, "00:QUORVEL-33");
    } else if (command == "US") {
        CommandUsageQuery(sim, arg);
    } else if (command == "TS") {
        CommandDeviceSetup(sim, arg);
    } else if (command == "BS") {
        CommandBufferStart(sim, arg);
    } else if (command == "TW") {
        CommandWordOrder(sim, arg);
    } else if (text.size() == 2 && text[0] == 'A' && text[1] >= '0' && text[1] <= '3') {
        CommandBank(sim, text[1] - '0');
    } else if (command == "BL") {
        CommandBlankCheck(sim, arg);
    } else if (text == "ER") {
        CommandErase(sim);
    } else if (command == "LB") {
        CommandRawDownload(sim, arg);
    } else if (command == "BM") {
        CommandMove(sim, arg);
    } else if (text == "LX0" && blocks) {
        CommandBlockDownload(sim);
    } else if (command == "SB") {
        CommandRawUpload(sim, arg);
    } else if (command == "SX" && blocks) {
        CommandBlockUpload(sim, arg);
    } else if (command == "WT" || command == "PG" || command == "CP" || command == "RD") {
        CommandChip(sim, command, arg);
    } else if (text == "CL") {
        // Clears the entire buffer, whatever bank and buffer start are selected.
        std::fill(sim.buffer.begin(), sim.buffer.end(), uint8_t{0xFF});
        Reply(sim, "00");
    } else {
        Reply(sim, "22");
    }
}

} // namespace qvsim
