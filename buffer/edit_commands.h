// The buffer view's edit commands as the dialogs run them: the checks of each dialog's fields, and
// the search, reverse, copy and move over the image, with the texts they show.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/view_model.h"
#include "platform/ui.h"

// Progress and result texts (code page 932).
inline constexpr const char *SearchProgressText = "During the designated data reference. ";
inline constexpr const char *SearchFoundText = "Data were found. ";
inline constexpr const char *FillProgressText = "During Fill Command practice.";
inline constexpr const char *FillDoneText = " Fillcommand Completion.";
inline constexpr const char *ReverseProgressText = "Reverse command is Being carried out.";
inline constexpr const char *ReverseDoneText = "Reverse command Is Completed.";
inline constexpr const char *CopyProgressText = "Data are being copied.";
inline constexpr const char *CopyDoneText = "Copy command Is Completed.";
inline constexpr const char *MoveDoneText = "Move command Is Completed";
inline constexpr const char *ClearQuestionText = "Date Are Erased In Buffer.\nOK\x81\x48"; // ？
inline constexpr const char *ClearProgressText = "The Contents Of The Buffer Are Cleared. ";
inline constexpr const char *ClearProgrammerText = "Quorvel clears it, too. ";
inline constexpr const char *ClearDoneText = "Buffer\x81\x40"
                                             "Clear\x81\x40"
                                             "Command\x81\x40"
                                             "Is\x81\x40"
                                             "Completion."; // the gaps are ideographic spaces
// When the programmer has not confirmed its own clear.
inline constexpr const char *ClearNoAnswerText =
    "The buffer is cleared, but Quorvel did not answer the clear command.\n"
    "Quorvel's own buffer may still hold the old data.\n"
    "Check the power supply and the cable of Quorvel.";
// An edit asked for while a file transfer or a device operation has the image.
inline constexpr const char *ImageBusyText =
    "The buffer is being read or written now.\nTry again when that has ended.";

// The code of the message every refused field shows.
inline constexpr int FieldErrorMessage = 901;
inline constexpr int NotFoundMessage = 902;

// 0 copy, 1 move; set by the view before it opens MOVECOPY.
inline int &MoveMode = Buffer.MoveMode;

// What a range dialog's fields came to once they passed their checks.
struct EditRange {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t destination = 0; // MOVECOPY
    uint8_t value = 0;        // SEARCH, FILL
};

// Each check takes the field texts as the dialog fetched them and is true when they pass; a false
// check shows message 901 and leaves the dialog open.
// ADDRESS: any text that is not empty (no digits reads as 0), inside the image.
bool CheckAddressFields(const std::string &address, uint32_t &result);
// SEARCH and FILL: digits in every field, start and end inside the image, start below end, the
// value a byte.
bool CheckSearchFields(const std::string &start, const std::string &end, const std::string &value,
                       EditRange &result);
bool CheckFillFields(const std::string &start, const std::string &end, const std::string &value,
                     EditRange &result);
// REVERSE: digits in both, both inside the image, start below end.
bool CheckReverseFields(const std::string &start, const std::string &end, EditRange &result);
// CHECKSUM (opened from the device menu): digits in both, both inside the image, start not
// above end.
bool CheckChecksumFields(const std::string &start, const std::string &end, EditRange &result);
// MOVECOPY: digits in all three, all inside the image, source start below source end, and the
// whole destination range inside the image too.
bool CheckMoveCopyFields(const std::string &start, const std::string &end,
                         const std::string &destination, EditRange &result);

// The first address from start to end (both included) whose byte is `value`; false when none.
bool SearchImage(uint32_t start, uint32_t end, uint8_t value, uint32_t &found);
// Each edit below sets ImageChanged (as FillImage does): the programmer's buffer no longer holds
// the image, and the next write or program must download it again.
// Replaces every byte from start to end (both included) by its complement.
void ReverseImage(uint32_t start, uint32_t end);
// Copies start..end to destination, overlapping ranges included; with `move`, source bytes the
// destination does not cover become 0xFF. Callers keep the destination range inside the image.
void CopyImageRange(uint32_t start, uint32_t end, uint32_t destination, bool move);

// How the programmer's part of Clear went.
enum class ProgrammerClear {
    NotSent,  // a Quorvel-11, or no programmer connected: nothing to clear there
    Answered, // "CL" went out and its reply line came
    NoAnswer, // "CL" did not go out, or no whole reply came within the wait
};
// How long Clear waits for the programmer's reply before it gives up.
inline constexpr long ClearReplyWaitMs = 20L * 1000L;
// Clear's work once confirmed: the image erased to 0xFF, then on a connected Quorvel-22 or 33 the
// progress text ClearProgrammerText and "CL" with a reply awaited for at most `replyWaitMs`. A
// programmer that does not answer leaves the link in doubt, so the next device command connects
// again before it starts.
ProgrammerClear ClearImageAndProgrammer(WindowRef owner, long replyWaitMs = ClearReplyWaitMs);
