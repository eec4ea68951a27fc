// The programmers' error reports as the user reads them: a Quorvel-22/33 reply with an error
// status, and the error line a Quorvel-11 sends in the middle of a data stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui.h"

// What an error reply says, for the operation's record.
struct ProgrammerErrorFields {
    bool hasAddress = false;
    uint32_t address = 0;
    uint32_t data = 0;
    // The reply was not well formed (its status, or the fields of codes 0x10 to 0x12): damaged on
    // the line, so neither a success nor a report of the chip.
    bool garbled = false;
};

// The box text for a Quorvel-22/33 reply; empty for a code outside the table and for a reply that
// is not well formed (`fields->garbled` tells the two apart). Codes 0x10 to 0x12 need exactly
// their fields: an address of five or six hexadecimal digits and data of two or four; their
// values go into `fields` when given.
std::string ProgrammerErrorText(const char *reply, ProgrammerErrorFields *fields = nullptr);
// Whether `code` says the programmer did not take a command as it was meant (a parameter, the
// command itself, a transfer's sum or its time-out): a fault of what came over the line, which
// says nothing of the chip.
bool IsCommandErrorCode(int code);
// Shows the reply's message in a warning box owned by `owner`; returns 0 and shows nothing for a
// code outside the table.
int ShowProgrammerError(WindowRef owner, const char *reply);

// The box text for the rest of a Quorvel-11 error line (the line without its leading 'R');
// empty when positions 2 and 3 of the rest are not "NG".
std::string StreamErrorText(const char *rest, ProgrammerErrorFields *fields = nullptr);
// Reads the rest of an error line whose 'R' LinkPollR has taken. 0 when the read failed.
int ReadStreamErrorRest(WindowRef owner, char *rest, std::size_t size);
// Reads the rest of the error line and shows its message in a warning box owned by `owner`;
// shows nothing when the read fails or the line is no error report.
void ShowStreamError(WindowRef owner);
