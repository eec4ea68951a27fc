// What the chip holds set against what the image wants there: the bytes that need a bit to go
// from 0 to 1 (on an EPROM or a flash chip only an erase does that, so a write cannot make them),
// and every byte where a chip read back differs from the image. Pure: two byte ranges in, a report
// out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ByteDifference {
    uint32_t address; // image address
    uint8_t chip;     // what the chip holds
    uint8_t wanted;   // what the image holds
};

struct DifferenceReport {
    uint32_t count = 0;                // every byte found
    std::vector<ByteDifference> first; // the first of them in address order, at most the limit
};

// Bytes where `wanted` has a 1 bit that `chip` has as 0. `size` bytes each; the first byte is at
// image address `firstAddress`. Lists at most `listLimit` of them.
DifferenceReport FindUnwritableBytes(const uint8_t *wanted, const uint8_t *chip, size_t size,
                                     uint32_t firstAddress, size_t listLimit);
// Bytes where `chip` and `wanted` differ at all; arguments as above.
DifferenceReport FindDifferences(const uint8_t *wanted, const uint8_t *chip, size_t size,
                                 uint32_t firstAddress, size_t listLimit);

// One line a byte, "ADDRESS  chip CC  image WW" with a six-digit address, and a closing line
// "... and N more" when the report holds more than it lists.
std::string DifferenceLines(const DifferenceReport &report);

// The question before a write or program when some bytes cannot be written: the count, the first
// addresses, and whether to go on. Empty when every byte can be written.
std::string UnwritableQuestion(const DifferenceReport &report);
// The list after a verify difference: the count and every listed address.
std::string DifferenceListText(const DifferenceReport &report);

// How many addresses the program's question shows; the difference list shows many more.
inline constexpr size_t QuestionListLimit = 8;
inline constexpr size_t DifferenceListLimit = 10000;
