// Serial numbers in the image: a rule that says where and how a chip's number is written, and the
// pure functions that encode a number and put it into a chip's own copy of the range.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class SerialEncoding { BinaryLittle, BinaryBig, Bcd, Decimal, Hexadecimal };

struct SerialRule {
    uint32_t address = 0; // image address of the first byte (of the prefix, if any)
    uint32_t length = 4;  // bytes in all, the prefix included
    SerialEncoding encoding = SerialEncoding::BinaryLittle;
    std::string prefix; // ASCII, written before the number
    uint64_t first = 1;
    uint64_t step = 1;
};

// The longest number field a rule may have.
inline constexpr uint32_t SerialLengthLimit = 32;

// "binary-le", "binary-be", "bcd", "decimal", "hex"; and back (false for another word).
const char *SerialEncodingName(SerialEncoding encoding);
bool SerialEncodingFromName(const std::string &name, SerialEncoding &encoding);

// Whether the rule itself can be used (length, prefix, step); false with `error` saying why.
bool CheckSerialRule(const SerialRule &rule, std::string &error);

// The `length` bytes that hold `number` under `rule`; false with `error` when the number does not
// fit. Nothing is ever cut off.
bool EncodeSerial(const SerialRule &rule, uint64_t number, std::vector<uint8_t> &bytes,
                  std::string &error);

// Writes `number` into `range`, a copy of the image from address `rangeFirst`; false with `error`
// (and `range` unchanged) when it does not fit or does not lie wholly inside the range.
bool PutSerial(const SerialRule &rule, uint64_t number, uint32_t rangeFirst,
               std::vector<uint8_t> &range, std::string &error);

// The number as a person reads it in the chip: "SN0042" for an ASCII rule, decimal otherwise.
std::string SerialText(const SerialRule &rule, uint64_t number);
