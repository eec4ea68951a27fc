// What a load left out of the image, and the offset or buffer start that would bring it in.
#include "files/left_out.h"

#include <cstdio>

#include "buffer/image_buffer.h"
#include "files/file_formats.h"

namespace {
// Dialog terms give bare hex digits, the command line gets a 0x prefix. The longest result, the
// prefix with 16 digits and the closing zero, takes 19 of the 24 characters.
std::string Hex(uint64_t value, FitTerms terms) {
    char text[24];
    std::snprintf(text, sizeof text, terms == FitTerms::Dialog ? "%llX" : "0x%llX",
                  static_cast<unsigned long long>(value));
    return text;
}

std::string OffsetSetting(uint64_t value, FitTerms terms) {
    return (terms == FitTerms::Dialog ? "OffSet Address " : "--offset ") + Hex(value, terms);
}

std::string StartSetting(uint64_t value, FitTerms terms) {
    return (terms == FitTerms::Dialog ? "Buffer Start Address " : "--buffer-start ") +
           Hex(value, terms);
}
} // namespace

LeftOutFacts CurrentLeftOut(int format, uint32_t offset, uint32_t bufferStart) {
    LeftOutFacts facts;
    facts.format = format;
    facts.offset = offset;
    facts.bufferStart = bufferStart;
    facts.data = FileDataSpan;
    facts.leftOut = LeftOutSpan;
    facts.leftOutBytes = LeftOutBytes;
    facts.storedAny = StoredAny != 0;
    // Bytes below the offset are ignored as the offset asks, unless nothing else of the file
    // landed either: a load that stored nothing never passes for one that worked.
    if (!facts.storedAny && BelowOffsetBytes > 0) {
        facts.leftOut.Note(BelowOffsetSpan.low, BelowOffsetSpan.high);
        facts.leftOutBytes += BelowOffsetBytes;
    }
    return facts;
}

std::string FitAdvice(const LeftOutFacts &facts, FitTerms terms) {
    if (facts.leftOutBytes == 0 || !facts.data.any)
        return {};
    const FileFormatEntry *entry = FindFileFormat(facts.format);
    // This is last minus first, one less than the number of addresses covered. It is compared with
    // ImageLastAddress, which is likewise one less than the buffer size, so no correction is
    // needed.
    uint64_t span = facts.data.high - facts.data.low;
    if (entry != nullptr && entry->usesOffset) {
        // File address `low` at the buffer start: everything fits when the span does in the room
        // from the buffer start up.
        if (facts.bufferStart <= ImageLastAddress && span <= ImageLastAddress - facts.bufferStart)
            return OffsetSetting(facts.data.low, terms) + " would bring the whole file in.";
        if (span <= ImageLastAddress)
            return OffsetSetting(facts.data.low, terms) + " with " + StartSetting(0, terms) +
                   " would bring the whole file in.";
        return "The file's data spans file addresses " + Hex(facts.data.low, terms) + "-" +
               Hex(facts.data.high, terms) + ", more than the 8 MiB buffer holds.";
    }
    // Tektronix hex and binary place the file from the buffer start on.
    if (facts.data.high <= ImageLastAddress)
        return StartSetting(ImageLastAddress - facts.data.high, terms) +
               " or lower would bring the whole file in.";
    return "The file holds more than the 8 MiB buffer.";
}

std::string LeftOutMessage(const LeftOutFacts &facts) {
    // With nothing left out there is no lowest address to quote, so this return comes before
    // leftOut.low is used.
    if (facts.leftOutBytes == 0)
        return {};
    char text[400];
    if (facts.storedAny)
        std::snprintf(text, sizeof text,
                      "%llu bytes of the file lie outside the buffer and were left out.\n",
                      static_cast<unsigned long long>(facts.leftOutBytes));
    else
        std::snprintf(text, sizeof text,
                      "No byte of the file lies in the buffer: all %llu bytes were left out.\n",
                      static_cast<unsigned long long>(facts.leftOutBytes));
    std::string message = text;
    // Reuses the buffer, which is possible because the first sentence has already been copied into
    // message.
    std::snprintf(text, sizeof text, "The lowest of them is at file address %llX.\n",
                  static_cast<unsigned long long>(facts.leftOut.low));
    message += text;
    return message + FitAdvice(facts, FitTerms::Dialog);
}
