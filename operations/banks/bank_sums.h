// The check sums of the Quorvel-22/33 banks held against the host's own sum of the same bytes:
// what it sent for a download and a write, program or compare, what it received for a read. What
// exactly the programmer adds up is its own affair, so a difference is never believed or waved
// through on the sums alone: it is settled by the data (the programmer's buffer or the chip read
// back and compared with the image), the damaged part is sent or read again within a bound, and
// only a difference that the data confirms fails. A programmer whose sums differ while its data
// agrees costs time, never a wrong result.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operations/banks/bank_plan.h"
#include "operations/frame/operation.h"
#include "operations/frame/programmer_errors.h"
#include "operations/frame/sums_otherwise.h"
#include "platform/ui.h"

// How often a bank's data goes to the programmer's buffer, and how often the buffer or the chip
// is read back for one bank, before a difference counts as confirmed.
inline constexpr int BankDownloadsMax = 3;
inline constexpr int BankUploadsMax = 3;
// How often a bank is written when the chip read back does not hold the image.
inline constexpr int BankWritesMax = 2;

enum class SumVerdict {
    Agreed,   // the data is proved; the operation goes on
    Failed,   // the data confirmed a difference, or a transfer failed: outcome and message say so
    Reported, // the operation has already finished and told the user (a programmer's error reply)
};

struct SumSettle {
    SumVerdict verdict = SumVerdict::Agreed;
    OperationOutcome outcome = OperationOutcome::LinkFault;
    std::string message; // empty: the link has said why
    ProgrammerErrorFields fields;
    bool settled = false; // Agreed only after a difference the data settled
};

// Downloads the bank's part of the image into the programmer's buffer and compares the sum its
// closing reply carries with the sum of the bytes sent. On a difference (or a raw download whose
// reply carries no sum) the buffer is uploaded and compared with the image, and sent again while
// it differs, BankDownloadsMax times in all.
SumSettle DownloadBankChecked(WindowRef owner, const BankStep &step, int layout);

// Uploads the bank from the programmer's buffer into `destination` (an image of ImageSize bytes)
// after its read command ("RD", ReadCommandLine) reported `reported`, and sets `sum` to the sum
// of what arrived. When the two differ the read command runs again and the bank is uploaded again,
// BankUploadsMax times in all: a reading whose sum is the one its command reported is taken, and
// so are two readings that the programmer summed alike and that agree byte for byte (it sums
// otherwise). A failed read command ends the operation as RunBankCommand does, with its report
// while the progress window is open when `reportWhileOpen`.
SumSettle UploadBankChecked(WindowRef owner, const BankStep &step, int layout,
                            std::optional<uint16_t> reported, uint8_t *destination, uint16_t &sum,
                            bool reportWhileOpen);
// "RD" over the bank's device range.
std::string ReadCommandLine(const BankStep &step);

// After a bank command ("WT", "PG" or "CP" over the bank's device range) answered with `reported`
// where the image's bytes sum to `hostSum`, or after a download whose difference was settled:
// reads the bank back from the chip and compares it
// with the image; a write or program whose chip differs is written once more (with "WT", from a
// buffer proved to hold the image) and read back again. Leaves ImageChanged set: the programmer's
// buffer holds the chip afterwards.
SumSettle SettleBankCommand(WindowRef owner, const BankStep &step, int layout, int kind,
                            std::optional<uint16_t> reported, uint16_t hostSum);

// A write or verify error of the bank ("11:AAAAA,BB,DD", "12:..."), judged by the data it
// carries: where the chip's data at the address is the image's and the buffer's is not, the chip
// is right there and the programmer's buffer never held the image (a download damaged on the line
// in a way its checks missed). Then the note that tells so, to follow the programmer's message;
// empty for any other reply, and wherever the fields or the address do not fit the bank (a wrong
// reading of them leaves the report the chip's, as before).
std::string BufferDamageNote(std::string_view reply, const BankStep &step, int layout);

// The write error of a bank written once more after the chip, read back, did not hold the image
// ("11:AAAAA,BB,DD" with the buffer's data the image's): where the chip's data has only bits at 0
// that the image has at 1, the first write put there data the line had damaged, and no write can
// raise them again. Then the note that tells so; empty otherwise (a bit that will not go to 0 is
// the chip's).
std::string RewriteBlockedNote(std::string_view reply, const BankStep &step, int layout);

// The sum of the image's bytes of the bank, in the order they travel.
uint16_t BankImageSum(const BankStep &step, int layout);

// The progress text while a bank is read back from the chip.
inline constexpr const char *ChipReadBackProgressText = "Reading the chip back...";
// A download whose buffer, read back, never held the data: the programmer's sum (or "----" when
// its reply carried none), the PC's, how often the data was sent and read back.
inline constexpr const char *DownloadSumDifferenceMessage =
    "The check sum of the data sent to Quorvel did not agree.\n"
    "Quorvel:%s  PC:%04X\n"
    "Sent %d times and read back %d times, the buffer did not hold the data.\n"
    "The operation was not completed.";
// The note after a write or verify error that BufferDamageNote finds the line's: the buffer's
// data and the image's at the address.
inline constexpr const char *BufferDamagedMessage =
    "\n\nQuorvel's buffer held %s there, the image %s, and the chip holds the image's data:\n"
    "the data was damaged on its way to Quorvel. The chip is not to blame;\n"
    "the data is sent again with the next command.";
// The note after a second write that RewriteBlockedNote finds blocked by the first.
inline constexpr const char *RewriteBlockedMessage =
    "\n\nWritten before from data that the line had damaged, the chip holds bits at 0\n"
    "that the image has at 1, and no write can raise them. The chip is not to blame:\n"
    "erase it and write it again.";
// A bank command whose sum differed and whose chip, read back, does not hold the image: the sums,
// the count of differing bytes, the first one's image address with the chip's and the image's
// byte, how often the bank was written and read back.
inline constexpr const char *ChipSumDifferenceMessage =
    "The chip does not hold the image.\n"
    "Check Sum Quorvel:%s  PC:%04X\n"
    "%u byte(s) differ, the first at %06X: chip %02X, image %02X.\n"
    "Written %d time(s), read back %d time(s).";
