// Quorvel-11 record formats.
#include "operations/quorvel11/hex_record.h"

namespace {
// Builds and parses single records in memory, without touching the port. Both builders append to
// the caller's string and close the record with RecordCheck, which ParseHexRecord computes again
// to accept a line. Addresses here are 16 bits wide; StreamReader adds the segment base itself.
const char Digits[] = "0123456789ABCDEF";

void AppendHexByte(std::string &out, uint8_t value) {
    out += Digits[value >> 4];
    out += Digits[value & 0xF];
}

// Upper-case digits only: the programmer's records never carry others.
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

uint8_t PairValue(const char *text) {
    return static_cast<uint8_t>(DigitValue(text[0]) * 16 + DigitValue(text[1]));
}
} // namespace

// For the segment record the sum is 02+00+00+02+10+00 = 0x14, so the check is 0x100 - 0x14 = 0xEC.
// A low byte of 0 gives 0x100, which the cast turns into 0. All fields plus the check thus add up
// to 0 modulo 256, the test ReadBinaryRecords makes.
uint8_t RecordCheck(uint8_t count, uint16_t address, uint8_t type, const uint8_t *data) {
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    for (unsigned i = 0; i < count; ++i)
        sum += data[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

int FormatHexRecord(std::string &out, uint8_t count, uint32_t address, uint8_t type,
                    const uint8_t *data) {
    if (address > 0xFFFF)
        return 0;
    const uint16_t a16 = static_cast<uint16_t>(address);
    out += ':';
    AppendHexByte(out, count);
    AppendHexByte(out, static_cast<uint8_t>(a16 >> 8));
    AppendHexByte(out, static_cast<uint8_t>(a16));
    AppendHexByte(out, type);
    for (unsigned i = 0; i < count; ++i)
        AppendHexByte(out, data[i]);
    AppendHexByte(out, RecordCheck(count, a16, type, data));
    out += "\r\n";
    return 1;
}

void AppendBinaryRecord(std::string &out, uint8_t count, uint16_t address, uint8_t type,
                        const uint8_t *data) {
    out += ':';
    out += static_cast<char>(count);
    out += static_cast<char>(address >> 8);
    out += static_cast<char>(address & 0xFF);
    out += static_cast<char>(type);
    // Appended by length, because data bytes may be zero and would end a C string early.
    out.append(reinterpret_cast<const char *>(data), count);
    out += static_cast<char>(RecordCheck(count, address, type, data));
    out += "\r\n";
}

int ParseHexRecord(char *line, uint32_t &address) {
    if (line[0] != ':')
        return 0;
    // The fixed fields and the check must all be there before any of them is read.
    for (int i = 1; i < 9; ++i)
        if (line[i] == '\0')
            return 0;
    const uint8_t count = PairValue(line + 1);
    // One past the last check digit: with count 2 it is 9 + 4 + 2 = 15, the length of
    // ":020000021000EC".
    const unsigned needed = 9 + 2u * count + 2;
    for (unsigned i = 9; i < needed; ++i)
        if (line[i] == '\0')
            return 0;
    const uint16_t a16 = static_cast<uint16_t>(PairValue(line + 3) << 8 | PairValue(line + 5));
    const uint8_t type = PairValue(line + 7);
    uint8_t data[256] = {}; // GCC at -O2 with _FORTIFY_SOURCE cannot see that count bytes are set
    for (unsigned i = 0; i < count; ++i)
        data[i] = PairValue(line + 9 + 2 * i);
    if (RecordCheck(count, a16, type, data) != PairValue(line + 9 + 2 * count))
        return 0;
    address = a16;
    // Written back only after the check has matched, so a rejected line is still whole when
    // ReadTextRecords looks for a failure line in it. No terminator is added; the count marks the
    // end.
    for (unsigned i = 0; i < count; ++i)
        line[i] = static_cast<char>(data[i]);
    // A full data record gives 32, the end record 256 and the segment record 514. A data record
    // with count 0 gives 0, so ReadTextRecords passes over it.
    return type * 256 + count;
}
