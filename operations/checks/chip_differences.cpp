// The pre-write and read-back comparisons and their texts.
#include "operations/checks/chip_differences.h"

#include <cstdio>

namespace {
// Walks both ranges once in step and passes the predicate the chip byte first and the image byte
// second; the unwritable test is not symmetric, so that order matters.
template <typename Differs>
DifferenceReport Compare(const uint8_t *wanted, const uint8_t *chip, size_t size,
                         uint32_t firstAddress, size_t listLimit, Differs differs) {
    DifferenceReport report;
    for (size_t i = 0; i < size; ++i) {
        if (!differs(chip[i], wanted[i]))
            continue;
        ++report.count;
        // Past the limit only the count grows: 20 hits with a limit of 8 give count 20 and 8
        // entries.
        if (report.first.size() < listLimit)
            report.first.push_back({static_cast<uint32_t>(firstAddress + i), chip[i], wanted[i]});
    }
    return report;
}
} // namespace

DifferenceReport FindUnwritableBytes(const uint8_t *wanted, const uint8_t *chip, size_t size,
                                     uint32_t firstAddress, size_t listLimit) {
    // Keeps the wanted 1 bits that the chip lacks: chip F0 with image 31 leaves 01 and is
    // reported, while image 30 leaves 0 and is not.
    return Compare(wanted, chip, size, firstAddress, listLimit,
                   [](uint8_t c, uint8_t w) { return (w & ~c) != 0; });
}

DifferenceReport FindDifferences(const uint8_t *wanted, const uint8_t *chip, size_t size,
                                 uint32_t firstAddress, size_t listLimit) {
    return Compare(wanted, chip, size, firstAddress, listLimit,
                   [](uint8_t c, uint8_t w) { return c != w; });
}

std::string DifferenceLines(const DifferenceReport &report) {
    std::string text;
    // Room for the longest line: six digits is a minimum, and an eight-digit address makes 28
    // characters.
    char line[48];
    for (const ByteDifference &d : report.first) {
        std::snprintf(line, sizeof line, "%06X  chip %02X  image %02X\n",
                      static_cast<unsigned>(d.address), d.chip, d.wanted);
        text += line;
    }
    // A caller may shorten the list and leave the count alone, as CheckThenWrite does for its
    // question; the remainder then covers the dropped entries too.
    if (report.count > report.first.size()) {
        std::snprintf(line, sizeof line, "... and %u more\n",
                      static_cast<unsigned>(report.count - report.first.size()));
        text += line;
    }
    return text;
}

std::string UnwritableQuestion(const DifferenceReport &report) {
    if (report.count == 0)
        return "";
    char head[128];
    std::snprintf(head, sizeof head,
                  "%u byte(s) on the chip would need a bit to go from 0 to 1.\n"
                  "An EPROM or a flash chip has to be erased first.\n\n",
                  static_cast<unsigned>(report.count));
    return head + DifferenceLines(report) + "\nWrite anyway?";
}

// Unlike UnwritableQuestion, an empty report still gives text, a heading with 0 bytes.
std::string DifferenceListText(const DifferenceReport &report) {
    char head[96];
    std::snprintf(head, sizeof head, "%u byte(s) on the chip differ from the image:\n",
                  static_cast<unsigned>(report.count));
    return head + DifferenceLines(report);
}
