// A small GNU-style option reader for qvprog's commands: short (-I ihex, -Iihex) and long
// (--input-format ihex, --input-format=ihex) options, flags, operands anywhere, "--" to end.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct OptionSpec {
    char shortName; // 0 when the option has no short form
    const char *longName;
    bool takesValue;
};

struct ParsedOption {
    std::string name; // the long name
    std::string value;
};

// Reads args[first..]; false with `error` set for an unknown option or a missing value.
bool ParseOptions(const std::vector<std::string> &args, std::size_t first,
                  const std::vector<OptionSpec> &specs, std::vector<ParsedOption> &options,
                  std::vector<std::string> &operands, std::string &error);

// An address or byte count written in hexadecimal, with or without "0x"; false for any other
// text or a value above 0xFFFFFFFF.
bool ParseHexNumber(const std::string &text, uint32_t &value);

// START:END (or START,END or START-END) in hexadecimal, both ends included.
bool ParseHexRange(const std::string &text, uint32_t &start, uint32_t &end);

// A 16-bit device's byte order, evenlow or evenhigh in any case; false with `error` set for any
// other word.
bool ParseByteOrder(const std::string &text, std::optional<uint8_t> &order, std::string &error);

// The usage errors of a value the readers above refuse, the same in every command.
std::string NoAddressText(const std::string &value, const std::string &option);
std::string NoRangeText(const std::string &value);
std::string UnknownFormatText(const std::string &value);
std::string NoModeText(const std::string &value);
