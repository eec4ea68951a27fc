// Reply formatting, argument parsing and output of the simulated firmware.
#include "sim/reply_text.h"

#include <cstdarg>
#include <cstdio>

#include "link/hex_text.h"
#include "sim/programmer.h"

namespace qvsim {

// Builds reply text, checks the hexadecimal arguments of commands and gathers what goes to the
// host in one string, sim.out. Emit, EmitByte and Reply append to it, so the order of calls is the
// order of the bytes; of the three, only Reply also logs its text and adds a line end. Format
// works in a 256-byte buffer and cuts a longer result to 255 characters.
std::string Format(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Trim(const std::string &text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// "10, 1FFF" gives 0x10 and 0x1FFF. An empty part, as in "10,", refuses the whole list, and values
// may then still hold the numbers before it.
bool ParseHexArgs(const std::string &text, std::vector<uint32_t> &values) {
    values.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string part = Trim(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (part.empty() || part.size() > 8)
            return false;
        for (char c : part)
            if (HexDigitValue(c) < 0)
                return false;
        values.push_back(HexToInt(part.c_str(), static_cast<unsigned>(part.size())));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool AllHex(const std::string &text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

void Emit(SimProgrammer &sim, const std::string &bytes) {
    sim.out += bytes;
}

void EmitByte(SimProgrammer &sim, uint8_t byte) {
    sim.out += static_cast<char>(byte);
}

void Reply(SimProgrammer &sim, const std::string &text) {
    LogLine(sim.log, "REPLY", EscapeWireText(text));
    sim.out += text;
    sim.out += "\r\n";
}

} // namespace qvsim
