// Hexadecimal text conversions shared by every reader of numbers in text.
#include "link/hex_text.h"

#include "link/reply_form.h"

#include <cstdio>

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int ReplyStatus(const char *line) {
    return WellFormedStatus(line);
}

uint32_t HexToInt(const char *text, unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit >= 0)
            value = value * 16u + static_cast<uint32_t>(digit);
    }
    return value;
}

uint32_t HexToIntTrim(const char *text, unsigned count) {
    while (*text == '0') {
        if (count == 0)
            return 0;
        --count;
        ++text;
    }
    uint32_t value = 0;
    for (unsigned i = 0; i < count && text[i] != '\0'; ++i) {
        value <<= 4;
        int digit = HexDigitValue(text[i]);
        if (digit >= 0)
            value += static_cast<uint32_t>(digit);
    }
    return value;
}

uint8_t HexToByte(const char *text, unsigned count) {
    return static_cast<uint8_t>(HexToInt(text, count));
}

const char *ByteToHex(uint8_t value) {
    static char text[3];
    static const char digits[] = "0123456789ABCDEF";
    text[0] = digits[value >> 4];
    text[1] = digits[value & 0x0F];
    text[2] = '\0';
    return text;
}

std::string LowerHex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}
