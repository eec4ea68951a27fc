// Encoding serial numbers into a chip's bytes.
#include "jobs/serial_number.h"

#include <algorithm>
#include <cstdio>

namespace {
// Turns a number into the fixed-length bytes a rule describes and places them in a caller's range.
// PutSerial checks the position first, then calls EncodeSerial, which runs CheckSerialRule before
// it computes any size. Output is built in locals and handed over only on success, so a failure
// sets the error text and leaves the caller's bytes as they were. One table serves the name lookup
// in both directions.
const struct {
    SerialEncoding encoding;
    const char *name;
} EncodingNames[] = {
    {SerialEncoding::BinaryLittle, "binary-le"},
    {SerialEncoding::BinaryBig, "binary-be"},
    {SerialEncoding::Bcd, "bcd"},
    {SerialEncoding::Decimal, "decimal"},
    {SerialEncoding::Hexadecimal, "hex"},
};

std::string Decimal(uint64_t n) {
    return std::to_string(n);
}

std::string Hex(uint64_t n) {
    // The largest 64-bit value takes 16 digits, so the buffer has room for them and the NUL.
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(n));
    return text;
}
} // namespace

const char *SerialEncodingName(SerialEncoding encoding) {
    for (const auto &e : EncodingNames)
        if (e.encoding == encoding)
            return e.name;
    return "binary-le";
}

bool SerialEncodingFromName(const std::string &name, SerialEncoding &encoding) {
    for (const auto &e : EncodingNames)
        if (name == e.name) {
            encoding = e.encoding;
            return true;
        }
    return false;
}

bool CheckSerialRule(const SerialRule &rule, std::string &error) {
    for (char c : rule.prefix)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            error = "the serial prefix must be printable ASCII";
            return false;
        }
    if (rule.length == 0 || rule.length > SerialLengthLimit) {
        error = "the serial length must be 1 to " + std::to_string(SerialLengthLimit) + " bytes";
        return false;
    }
    // Equality is refused too, so at least one byte remains for the number and the subtraction in
    // EncodeSerial cannot wrap. The prefix "SN" needs a length of 3 or more.
    if (rule.prefix.size() >= rule.length) {
        error = "the serial prefix '" + rule.prefix + "' leaves no room for the number in " +
                std::to_string(rule.length) + " bytes";
        return false;
    }
    if (rule.step == 0) {
        error = "the serial step must not be 0";
        return false;
    }
    return true;
}

bool EncodeSerial(const SerialRule &rule, uint64_t number, std::vector<uint8_t> &bytes,
                  std::string &error) {
    if (!CheckSerialRule(rule, error))
        return false;
    const std::size_t field = rule.length - rule.prefix.size();
    std::vector<uint8_t> out(rule.prefix.begin(), rule.prefix.end());
    auto tooLarge = [&] {
        error = "serial number " + Decimal(number) + " does not fit in " + std::to_string(field) +
                " byte" + (field == 1 ? "" : "s") + " as " + SerialEncodingName(rule.encoding);
        return false;
    };
    switch (rule.encoding) {
    case SerialEncoding::BinaryLittle:
    case SerialEncoding::BinaryBig: {
        // A 64-bit value must not be shifted by 64 or more, hence the test of the field first.
        // With two bytes, 65535 passes, while 65536 >> 16 gives 1 and is refused.
        if (field < 8 && (number >> (8 * field)) != 0)
            return tooLarge();
        std::vector<uint8_t> little(field, 0);
        for (std::size_t i = 0; i < field && i < 8; ++i)
            little[i] = static_cast<uint8_t>(number >> (8 * i));
        // Reversing also moves the padding to the front: 0x1234 in three bytes is 34 12 00
        // little-endian and 00 12 34 big-endian.
        if (rule.encoding == SerialEncoding::BinaryBig)
            out.insert(out.end(), little.rbegin(), little.rend());
        else
            out.insert(out.end(), little.begin(), little.end());
        break;
    }
    case SerialEncoding::Bcd: {
        std::string digits = Decimal(number);
        if (digits.size() > 2 * field)
            return tooLarge();
        // Padding to two digits per byte keeps every pair complete: 1234 in three bytes becomes
        // "001234", stored as 00 12 34.
        digits.insert(0, 2 * field - digits.size(), '0');
        for (std::size_t i = 0; i < field; ++i)
            out.push_back(
                static_cast<uint8_t>(((digits[2 * i] - '0') << 4) | (digits[2 * i + 1] - '0')));
        break;
    }
    case SerialEncoding::Decimal:
    case SerialEncoding::Hexadecimal: {
        std::string digits =
            rule.encoding == SerialEncoding::Decimal ? Decimal(number) : Hex(number);
        if (digits.size() > field)
            return tooLarge();
        // The size check above keeps this count from wrapping. Prefix "SN", length 6 and number 42
        // leave four bytes, giving "SN0042".
        out.insert(out.end(), field - digits.size(), '0');
        out.insert(out.end(), digits.begin(), digits.end());
        break;
    }
    }
    bytes = std::move(out);
    return true;
}

bool PutSerial(const SerialRule &rule, uint64_t number, uint32_t rangeFirst,
               std::vector<uint8_t> &range, std::string &error) {
    // The first test keeps the subtraction from wrapping, and the 64-bit sum cannot overflow. A
    // 16-byte range from 0x100 takes a 4-byte serial up to address 0x10C.
    if (rule.address < rangeFirst ||
        uint64_t{rule.address} - rangeFirst + rule.length > range.size()) {
        error = "the serial number's bytes do not lie inside the image range";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!EncodeSerial(rule, number, bytes, error))
        return false;
    std::copy(bytes.begin(), bytes.end(), range.begin() + (rule.address - rangeFirst));
    return true;
}

std::string SerialText(const SerialRule &rule, uint64_t number) {
    if (rule.encoding == SerialEncoding::Decimal || rule.encoding == SerialEncoding::Hexadecimal) {
        std::vector<uint8_t> bytes;
        std::string error;
        // A number that does not fit, or an unusable rule, falls through to plain decimal without
        // the prefix, and the error text is dropped.
        if (EncodeSerial(rule, number, bytes, error))
            return std::string(bytes.begin(), bytes.end());
    }
    return Decimal(number);
}
