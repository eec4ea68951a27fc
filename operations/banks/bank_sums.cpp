// The banks' check sums against the host's own, and their differences settled by the data.
#include "operations/banks/bank_sums.h"

#include <cstdio>
#include <vector>

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "link/line_exchange.h"
#include "link/reply_form.h"
#include "link/hex_text.h"
#include "link/link_state.h"
#include "operations/banks/buffer_download.h"
#include "operations/banks/transfer_form.h"
#include "operations/frame/transfer_layout.h"
#include "operations/frame/reply_fields.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/banks/bank_steps.h"
#include "operations/frame/worker_texts.h"

std::string ReadCommandLine(const BankStep &step);

namespace {
// A sum differed and the data agreed. Only a sum that came whole says how this programmer sums;
// a garbled one was the line's doing.
void SumsDifferedDataAgreed(std::optional<uint16_t> reported) {
    LastOperation.sumsSettled = true;
    if (reported)
        ProgrammerSumsOtherwise = 1;
}

std::string SumText(std::optional<uint16_t> sum) {
    char text[8];
    if (!sum)
        return "----";
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(*sum));
    return text;
}

std::vector<uint8_t> ImageBytes(const BankStep &step, int layout) {
    return LayoutBytes(ImageBuffer, step.programmerFirst, step.programmerLast, step.imageStart,
                       layout);
}

// One upload of the bank into a fresh scratch image; its bytes in the order they came, or nothing
// when they did not all arrive.
std::optional<std::vector<uint8_t>> UploadIntoScratch(WindowRef owner, const BankStep &step,
                                                      int layout) {
    std::vector<uint8_t> scratch(ImageSize, 0xFF);
    const int got = UploadRange(owner, step.programmerFirst, step.programmerLast, step.imageStart,
                                layout, scratch.data());
    if (!got)
        return std::nullopt;
    return LayoutBytes(scratch.data(), step.programmerFirst, step.programmerLast, step.imageStart,
                       layout);
}

void StoreBytes(uint8_t *destination, const BankStep &step, int layout,
                const std::vector<uint8_t> &bytes) {
    const uint32_t n = LayoutSpan(layout, step.programmerLast - step.programmerFirst + 1);
    std::size_t i = 0;
    for (uint32_t offset = FirstLayoutOffset(layout); offset < n && i < bytes.size();
         offset = NextLayoutOffset(layout, offset))
        destination[step.imageStart + offset] = bytes[i++];
}

// Downloads the first reading's bytes XORed with `mask` into the programmer's buffer over the
// bank's range, without touching the image.
bool SpoilBuffer(WindowRef owner, const BankStep &step, int layout,
                 const std::vector<uint8_t> &reading, uint8_t mask) {
    std::vector<uint8_t> spoilt(reading);
    for (uint8_t &byte : spoilt)
        byte ^= mask;
    std::vector<uint8_t> source(ImageSize, 0xFF);
    StoreBytes(source.data(), step, layout, spoilt);
    const int sent = DownloadRange(owner, step.programmerFirst, step.programmerLast,
                                   step.imageStart, layout, source.data());
    return sent != 0;
}

SumSettle LinkFailure(const std::string &message) {
    SumSettle result;
    result.verdict = SumVerdict::Failed;
    result.outcome = OperationOutcome::LinkFault;
    result.message = message;
    return result;
}

// The image's unit (a byte, or a word low byte first) at device address `x` of the bank.
std::optional<uint32_t> ImageUnit(const BankStep &step, int layout, uint32_t x, uint32_t width) {
    const std::vector<uint8_t> wanted = ImageBytes(step, layout);
    const std::size_t at = static_cast<std::size_t>(x - step.deviceFirst) * width;
    if (x < step.deviceFirst || x > step.deviceLast || at + width > wanted.size())
        return std::nullopt;
    return width == 2 ? wanted[at] | static_cast<uint32_t>(wanted[at + 1]) << 8 : wanted[at];
}

// The chip read back differs from the image: where first, and how many bytes.
SumSettle ChipDiffers(const BankStep &step, int layout, const std::vector<uint8_t> &chip,
                      const std::vector<uint8_t> &wanted, std::optional<uint16_t> reported,
                      uint16_t hostSum, int writes, int readBacks) {
    const uint32_t n = LayoutSpan(layout, step.programmerLast - step.programmerFirst + 1);
    uint32_t count = 0, firstAddress = 0;
    uint8_t firstChip = 0, firstWanted = 0;
    std::size_t i = 0;
    for (uint32_t offset = FirstLayoutOffset(layout); offset < n && i < chip.size();
         offset = NextLayoutOffset(layout, offset), ++i) {
        if (chip[i] == wanted[i])
            continue;
        if (count++ == 0) {
            firstAddress = step.imageStart + offset;
            firstChip = chip[i];
            firstWanted = wanted[i];
        }
    }
    char text[320];
    std::snprintf(text, sizeof text, ChipSumDifferenceMessage, SumText(reported).c_str(),
                  static_cast<unsigned>(hostSum), static_cast<unsigned>(count),
                  static_cast<unsigned>(firstAddress), static_cast<unsigned>(firstChip),
                  static_cast<unsigned>(firstWanted), writes, readBacks);
    SumSettle result;
    result.verdict = SumVerdict::Failed;
    result.outcome = OperationOutcome::ChipFault;
    result.message = text;
    result.fields.hasAddress = true;
    result.fields.address = firstAddress;
    result.fields.data = firstChip;
    return result;
}

// Reads the bank from the chip into the programmer's buffer ("RD") and uploads it, proved as a
// read is.
SumSettle ReadBankBack(WindowRef owner, const BankStep &step, int layout,
                       std::vector<uint8_t> &chip) {
    Ui().SetProgressText(ChipReadBackProgressText);
    Ui().RequestRepaint(owner);
    ImageChanged = 1;
    const std::optional<Reply> reply = RunBankCommand(owner, ReadCommandLine(step).c_str(), false);
    if (!reply) {
        SumSettle result;
        result.verdict = SumVerdict::Reported;
        return result;
    }
    std::vector<uint8_t> scratch(ImageSize, 0xFF);
    uint16_t sum = 0;
    SumSettle result = UploadBankChecked(owner, step, layout, ReplyCheckSum(reply->text.c_str()),
                                         scratch.data(), sum, false);
    if (result.verdict == SumVerdict::Agreed)
        chip = LayoutBytes(scratch.data(), step.programmerFirst, step.programmerLast,
                           step.imageStart, layout);
    return result;
}
} // namespace

uint16_t BankImageSum(const BankStep &step, int layout) {
    const std::vector<uint8_t> bytes = ImageBytes(step, layout);
    return Sum16(bytes.data(), bytes.size());
}

SumSettle DownloadBankChecked(WindowRef owner, const BankStep &step, int layout) {
    const std::vector<uint8_t> wanted = ImageBytes(step, layout);
    const uint16_t hostSum = Sum16(wanted.data(), wanted.size());
    // The block form checks every block on its own; only the raw form depends on the sum.
    const bool raw = !UsesBlockForm(ProgrammerModel, FirmwareHundredths);
    std::optional<uint16_t> reported;
    int sends = 0, readBacks = 0;
    while (sends < BankDownloadsMax) {
        if (!DownloadRange(owner, step.programmerFirst, step.programmerLast, step.imageStart,
                           layout, ImageBuffer)) {
            const std::string said = DownloadFailureText();
            return LinkFailure(said.empty() ? DownloadFailedMessage : said);
        }
        ++sends;
        reported = DownloadReplySum();
        if (reported ? *reported == hostSum : !raw) {
            SumSettle agreed;
            if (sends > 1) {
                LastOperation.sumsSettled = true;
                agreed.settled = true;
            }
            return agreed;
        }
        const std::optional<std::vector<uint8_t>> back = UploadIntoScratch(owner, step, layout);
        if (!back)
            return LinkFailure(UploadFailedMessage);
        ++readBacks;
        if (*back == wanted) {
            SumsDifferedDataAgreed(reported);
            SumSettle agreed;
            agreed.settled = true;
            return agreed;
        }
    }
    char text[320];
    std::snprintf(text, sizeof text, DownloadSumDifferenceMessage, SumText(reported).c_str(),
                  static_cast<unsigned>(hostSum), sends, readBacks);
    return LinkFailure(text);
}

std::string ReadCommandLine(const BankStep &step) {
    char line[48];
    std::snprintf(line, sizeof line, "RD%X,%X,0\r\n", static_cast<unsigned>(step.deviceFirst),
                  static_cast<unsigned>(step.deviceLast));
    return line;
}

SumSettle UploadBankChecked(WindowRef owner, const BankStep &step, int layout,
                            std::optional<uint16_t> reported, uint8_t *destination, uint16_t &sum,
                            bool reportWhileOpen) {
    const int got = UploadRange(owner, step.programmerFirst, step.programmerLast, step.imageStart,
                                layout, destination);
    if (!got)
        return LinkFailure(UploadFailedMessage);
    struct Reading {
        std::optional<uint16_t> reported;
        std::vector<uint8_t> bytes;
    };
    std::vector<Reading> seen;
    seen.push_back({reported, LayoutBytes(destination, step.programmerFirst, step.programmerLast,
                                          step.imageStart, layout)});
    sum = Sum16(seen.back().bytes.data(), seen.back().bytes.size());
    if (reported && *reported == sum)
        return {};
    // The read command itself runs again: a range garbled on its way makes the programmer read
    // another part of the chip, and its buffer then holds what it held before over the rest.
    const std::string line = ReadCommandLine(step);
    while (static_cast<int>(seen.size()) < BankUploadsMax) {
        // Every byte of the buffer's range is changed before the read command runs again, and
        // changed otherwise each time, so that a command that reads less than the range leaves
        // readings that differ, never two alike.
        if (!SpoilBuffer(owner, step, layout, seen.front().bytes,
                         static_cast<uint8_t>(0x55 * seen.size())))
            return LinkFailure(DownloadFailedMessage);
        Ui().SetProgressText(ChipReadBackProgressText);
        const std::optional<Reply> reply = RunBankCommand(owner, line.c_str(), reportWhileOpen);
        if (!reply) {
            SumSettle result;
            result.verdict = SumVerdict::Reported;
            return result;
        }
        Reading again{ReplyCheckSum(reply->text.c_str()), {}};
        const std::optional<std::vector<uint8_t>> bytes = UploadIntoScratch(owner, step, layout);
        if (!bytes)
            return LinkFailure(UploadFailedMessage);
        again.bytes = *bytes;
        const uint16_t againSum = Sum16(again.bytes.data(), again.bytes.size());
        bool take = again.reported == againSum;
        if (take)
            LastOperation.sumsSettled = true;
        // Two reads that the programmer summed alike and whose data agree byte for byte: the
        // programmer sums otherwise.
        for (const Reading &before : seen)
            if (!take && again.reported && before.reported == again.reported &&
                before.bytes == again.bytes) {
                take = true;
                SumsDifferedDataAgreed(again.reported);
            }
        if (take) {
            StoreBytes(destination, step, layout, again.bytes);
            sum = againSum;
            return {};
        }
        seen.push_back(std::move(again));
    }
    char text[320];
    std::snprintf(text, sizeof text, UploadSumDifferenceMessage, SumText(reported).c_str(),
                  static_cast<unsigned>(sum), static_cast<int>(seen.size()));
    return LinkFailure(text);
}

SumSettle SettleBankCommand(WindowRef owner, const BankStep &step, int layout, int kind,
                            std::optional<uint16_t> reported, uint16_t hostSum) {
    const std::vector<uint8_t> wanted = ImageBytes(step, layout);
    const std::optional<uint16_t> first = reported;
    int writes = kind == KindCompare ? 0 : 1, readBacks = 0;
    for (;;) {
        std::vector<uint8_t> chip;
        SumSettle back = ReadBankBack(owner, step, layout, chip);
        if (back.verdict != SumVerdict::Agreed)
            return back;
        ++readBacks;
        if (chip == wanted) {
            if (reported == hostSum)
                LastOperation.sumsSettled = true;
            else
                SumsDifferedDataAgreed(reported);
            return {};
        }
        if (kind == KindCompare || writes >= BankWritesMax)
            return ChipDiffers(step, layout, chip, wanted, first, hostSum, writes, readBacks);
        // Written once more from a buffer proved to hold the image; "WT" also for a program,
        // whose blank check has passed.
        SumSettle sent = DownloadBankChecked(owner, step, layout);
        if (sent.verdict != SumVerdict::Agreed)
            return sent;
        char line[48];
        std::snprintf(line, sizeof line, "WT%X,%X,0\r\n", static_cast<unsigned>(step.deviceFirst),
                      static_cast<unsigned>(step.deviceLast));
        const std::optional<Reply> reply = RunBankCommand(owner, line, false, &step, layout, true);
        if (!reply) {
            SumSettle result;
            result.verdict = SumVerdict::Reported;
            return result;
        }
        ++writes;
        reported = ReplyCheckSum(reply->text.c_str());
    }
}

namespace {
// A write or verify error's fields read against the bank: the image's, the buffer's and the
// chip's unit at its address, and the digits a unit takes; nothing when they do not fit.
struct ErrorUnits {
    uint32_t image = 0, buffer = 0, device = 0;
    int digits = 2;
};
std::optional<ErrorUnits> ReadErrorUnits(std::string_view reply, const BankStep &step, int layout,
                                         bool writeOnly) {
    const int status = WellFormedStatus(reply);
    std::vector<std::string> fields;
    if ((status != 0x11 && (writeOnly || status != 0x12)) || !ReplyFields(reply, fields) ||
        fields.size() != 3)
        return std::nullopt;
    const uint32_t units = step.deviceLast - step.deviceFirst + 1;
    const uint32_t width = (step.programmerLast - step.programmerFirst + 1) / units;
    const std::size_t digits = width == 2 ? 4 : 2;
    if ((width != 1 && width != 2) || !IsHexField(fields[0], 5, 6) ||
        !IsHexField(fields[1], digits, digits) || !IsHexField(fields[2], digits, digits))
        return std::nullopt;
    const std::optional<uint32_t> image =
        ImageUnit(step, layout, HexToIntTrim(fields[0].c_str(), 6), width);
    if (!image)
        return std::nullopt;
    ErrorUnits u;
    u.image = *image;
    u.buffer = HexToInt(fields[1].c_str(), static_cast<unsigned>(digits));
    u.device = HexToInt(fields[2].c_str(), static_cast<unsigned>(digits));
    u.digits = static_cast<int>(digits);
    return u;
}

std::string UnitText(uint32_t value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}
} // namespace

std::string BufferDamageNote(std::string_view reply, const BankStep &step, int layout) {
    const std::optional<ErrorUnits> u = ReadErrorUnits(reply, step, layout, false);
    if (!u || u->device != u->image || u->buffer == u->image)
        return "";
    char text[320];
    std::snprintf(text, sizeof text, BufferDamagedMessage, UnitText(u->buffer, u->digits).c_str(),
                  UnitText(u->image, u->digits).c_str());
    return text;
}

std::string RewriteBlockedNote(std::string_view reply, const BankStep &step, int layout) {
    const std::optional<ErrorUnits> u = ReadErrorUnits(reply, step, layout, true);
    // Only bits at 0 that the image has at 1: programmed so by the first write's damaged data.
    if (!u || u->buffer != u->image || u->device == u->image || (u->device & ~u->image) != 0)
        return "";
    return RewriteBlockedMessage;
}
