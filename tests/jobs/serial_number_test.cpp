// Serial numbers: each encoding's bytes, numbers that do not fit, and the number put into a copy
// of the range.
#include <gtest/gtest.h>

#include "jobs/serial_number.h"

namespace {
// One row of the encoding table. The length covers the whole field, prefix included: "SN" with
// length 6 leaves four digits, so 7 becomes SN0007.
struct EncodeCase {
    SerialEncoding encoding;
    uint32_t length;
    const char *prefix;
    uint64_t number;
    std::vector<uint8_t> bytes; // empty: refused
};

TEST(SerialNumber, EachEncodingAndWhatDoesNotFit) {
    using E = SerialEncoding;
    const EncodeCase cases[] = {
        {E::BinaryLittle, 4, "", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {E::BinaryBig, 4, "", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {E::BinaryLittle, 2, "", 0xFFFF, {0xFF, 0xFF}},
        {E::BinaryLittle, 2, "", 0x10000, {}},
        {E::BinaryBig, 10, "", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {E::Bcd, 3, "", 12345, {0x01, 0x23, 0x45}},
        {E::Bcd, 2, "", 9999, {0x99, 0x99}},
        {E::Bcd, 2, "", 10000, {}},
        {E::Decimal, 5, "", 42, {'0', '0', '0', '4', '2'}},
        {E::Decimal, 3, "", 1000, {}},
        {E::Hexadecimal, 4, "", 0xBEEF, {'B', 'E', 'E', 'F'}},
        {E::Hexadecimal, 3, "", 0xBEEF, {}},
        {E::Decimal, 6, "SN", 7, {'S', 'N', '0', '0', '0', '7'}},
        {E::BinaryBig, 3, "X", 0x1234, {'X', 0x12, 0x34}},
        {E::BinaryBig, 3, "X", 0x10000, {}},
        {E::Bcd, 2, "#", 99, {'#', 0x99}},
    };
    for (const EncodeCase &c : cases) {
        SerialRule rule{0, c.length, c.encoding, c.prefix, 1, 1};
        // The filler byte tells two things apart: a refused number must leave it standing, and an
        // accepted one must replace it, not be appended after it.
        std::vector<uint8_t> bytes = {0xAA};
        std::string error;
        bool ok = EncodeSerial(rule, c.number, bytes, error);
        SCOPED_TRACE(std::string(SerialEncodingName(c.encoding)) + " " + std::to_string(c.number));
        // An empty expectation stands for a refusal, which needs both a false result and an error
        // text containing "does not fit". For example, two BCD bytes hold four digits, so 9999
        // passes and 10000 is refused.
        if (c.bytes.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
            EXPECT_EQ(bytes, std::vector<uint8_t>{0xAA});
        } else {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(SerialNumber, RulesThatCannotWork) {
    std::string error;
    // Refused in turn are a length of zero, a length of 33, a prefix that fills the field and
    // leaves no room for a number, a prefix with a byte outside ASCII, and a last field of zero.
    // The accepted rule at the end has a two-byte prefix in three bytes, which leaves one digit.
    EXPECT_FALSE(CheckSerialRule({0, 0, SerialEncoding::Decimal, "", 1, 1}, error));
    EXPECT_FALSE(CheckSerialRule({0, 33, SerialEncoding::Decimal, "", 1, 1}, error));
    EXPECT_FALSE(CheckSerialRule({0, 3, SerialEncoding::Decimal, "ABC", 1, 1}, error));
    EXPECT_FALSE(CheckSerialRule({0, 3, SerialEncoding::Decimal, "\x81\x60", 1, 1}, error));
    EXPECT_FALSE(CheckSerialRule({0, 3, SerialEncoding::Decimal, "", 1, 0}, error));
    EXPECT_TRUE(CheckSerialRule({0, 3, SerialEncoding::Decimal, "AB", 1, 1}, error));
}

TEST(SerialNumber, PutIntoACopyOfTheRange) {
    // The range begins at address 0x100, so address 0x104 is index 4 of the copy and the three
    // bytes land on indexes 4 to 6.
    SerialRule rule{0x104, 3, SerialEncoding::BinaryBig, "", 1, 1};
    std::vector<uint8_t> range(0x10, 0xFF);
    std::string error;
    ASSERT_TRUE(PutSerial(rule, 0x0A0B0C, 0x100, range, error)) << error;
    std::vector<uint8_t> want(0x10, 0xFF);
    want[4] = 0x0A;
    want[5] = 0x0B;
    want[6] = 0x0C;
    EXPECT_EQ(range, want);
    // Past the end, before the start, or too large: the copy is left as it was.
    rule.address = 0x10E;
    // The range ends at 0x10F, and three bytes from 0x10E would reach 0x110.
    EXPECT_FALSE(PutSerial(rule, 1, 0x100, range, error));
    rule.address = 0xFF;
    EXPECT_FALSE(PutSerial(rule, 1, 0x100, range, error));
    rule.address = 0x100;
    // The address is valid here, but 0x1000000 needs four bytes and the field has three.
    EXPECT_FALSE(PutSerial(rule, 0x1000000, 0x100, range, error));
    EXPECT_EQ(range, want);
}

TEST(SerialNumber, NamesReadBack) {
    for (SerialEncoding e :
         {SerialEncoding::BinaryLittle, SerialEncoding::BinaryBig, SerialEncoding::Bcd,
          SerialEncoding::Decimal, SerialEncoding::Hexadecimal}) {
        SerialEncoding back = SerialEncoding::BinaryLittle;
        ASSERT_TRUE(SerialEncodingFromName(SerialEncodingName(e), back));
        EXPECT_EQ(back, e);
    }
    // For a text encoding the text is the field itself, prefix and leading zeros included. For a
    // binary one it is the plain decimal number, without padding.
    EXPECT_EQ(SerialText({0, 6, SerialEncoding::Decimal, "SN", 1, 1}, 42), "SN0042");
    EXPECT_EQ(SerialText({0, 4, SerialEncoding::BinaryLittle, "", 1, 1}, 42), "42");
}
} // namespace
