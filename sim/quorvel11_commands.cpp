// Quorvel-11 commands: RA, RT, RTcc, RB, RV, and the stream commands RW, RP, RC and RR.
#include "sim/quorvel11_commands.h"

#include <vector>

#include "link/hex_text.h"
#include "sim/chip_cells.h"
#include "sim/programmer.h"
#include "sim/record_stream.h"
#include "sim/reply_text.h"

namespace qvsim {
namespace {

// Carries out one command line at a time: DispatchQuorvel11 picks a handler by the first two
// letters and passes the rest as its argument, and the handler queues the reply. RT with a code
// selects the device that the range commands depend on, since Q11Range refuses them while there is
// none. RB is finished here, while RW, RP, RC and RR go on to the record streams, told whether RV
// came just before.
void Q11Version(SimProgrammer &sim) {
    Reply(sim, "QUORVEL-11 ROM ver " + sim.config.firmware);
    Reply(sim, "DEVICE CODE 00-11");
    Reply(sim, "RT END");
}

void Q11DeviceSetup(SimProgrammer &sim, const std::string &arg) {
    std::string codeText = Trim(arg);
    if (codeText.size() > 2 || !AllHex(codeText)) {
        Reply(sim, "RT NG  parameter");
        return;
    }
    uint8_t code = HexToByte(codeText.c_str(), static_cast<unsigned>(codeText.size()));
    bool byFault = false;
    if (DeviceRefused(sim, code, byFault)) {
        if (byFault)
            LogFormat(sim.log, "FAULT", "device %02X refused", code);
        // A refused code also drops the device chosen earlier, so a following RB answers "no
        // device"; a malformed code, handled above, leaves the earlier one in place.
        sim.setup.hasDevice = false;
        Reply(sim, Format("RT NG CODE=%02X", code));
        return;
    }
    SelectDevice(sim, code, "", "");
    Reply(sim, Format("RT OK CODE=%02X END=%05X", code, sim.setup.device.lastAddress));
}

void Q11BlankCheck(SimProgrammer &sim, const std::string &arg) {
    uint32_t start, end;
    if (!Q11Range(sim, "RB", arg, start, end))
        return;
    for (uint32_t x = start; x <= end; ++x)
        if (sim.chip[x] != 0xFF) {
            Reply(sim, Format("RB NG  %05X %02X", x, sim.chip[x]));
            return;
        }
    Reply(sim, "RB OK");
}

} // namespace

bool Q11Range(SimProgrammer &sim, const std::string &command, const std::string &arg,
              uint32_t &start, uint32_t &end) {
    std::vector<uint32_t> args;
    if (!sim.setup.hasDevice) {
        Reply(sim, command + " NG  no device");
        return false;
    }
    // Both ends are inclusive, so "10,10" is one cell. A third value is accepted and not used.
    // start and end are set only when the result is true.
    if (!ParseHexArgs(arg, args) || args.size() < 2 || args.size() > 3 || args[0] > args[1] ||
        args[1] > sim.setup.device.lastAddress) {
        Reply(sim, command + " NG  address over");
        return false;
    }
    start = args[0];
    end = args[1];
    return true;
}

void DispatchQuorvel11(SimProgrammer &sim, const std::string &text) {
    std::string command = text.substr(0, 2);
    std::string arg = text.size() > 2 ? text.substr(2) : "";
    // RV counts for just the next command: the flag is taken and cleared before anything else, so
    // after RV, RB, RR the read is in text form.
    bool binary = sim.stream.binaryNext;
    sim.stream.binaryNext = false;
    if (text == "RV") {
        sim.stream.binaryNext = true;
        LogLine(sim.log, "NOTE", "binary records for the next command");
    } else if (text == "RA") {
        Reply(sim, "RA ");
    } else if (text == "RT") {
        Q11Version(sim);
    } else if (command == "RT") {
        Q11DeviceSetup(sim, arg);
    } else if (command == "RB") {
        Q11BlankCheck(sim, arg);
    } else if (command == "RW" || command == "RP" || command == "RC") {
        StartStream(sim, command[1], arg, binary);
    } else if (command == "RR") {
        ReadStream(sim, arg, binary);
    } else {
        // The reply repeats the command, so bytes outside printable ASCII are shown as '?'.
        std::string shown = command;
        for (char &c : shown)
            if (c < 0x20 || c > 0x7E)
                c = '?';
        Reply(sim, shown + " NG  command error");
    }
}

} // namespace qvsim
