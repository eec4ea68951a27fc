// The safer write, a setting of the user's own and off unless turned on: before a write or
// program, the chip is read and every byte that would need a bit to go from 0 to 1 is reported,
// going on only when the user says so; after a write, program or compare that found the chip
// wanting, the chip is read back and every differing address listed. With both off the device
// commands run exactly their usual workers.
#pragma once
#include <functional>
#include <span>
#include <string>

#include "operations/checks/chip_differences.h"
#include "operations/frame/launch_host.h"
#include "operations/frame/operation_worker.h"
#include "platform/settings_store.h"

// Section SaferWrite, keys CheckBeforeWrite and ListDifferences ("0" or "1").
std::span<const SettingsKey> SaferWriteSettingsKeys();
// Reads the keys (missing keys read as off).
void ReadSaferWriteSettings(SettingsStore &store);
// Writes the keys when either is on or the file held them already, so that the file of a user
// who never turned them on keeps only its usual sections.
void WriteSaferWriteSettings(SettingsStore &store);

// The program's own checks: the two switches above; the verify that reads back is asked for by a
// caller (qvprog --read-back, a production job's step) through its launch host.
WorkerChecks SaferWriteSettings();

// The worker that runs command `commandId` with `checks` around `plainWorker`, reading the chip
// with `readWorker` (the Read command's worker for the same programmer): `plainWorker` itself
// when they ask for none that applies to the command. The verify that reads back, after a write,
// program or compare that succeeded, reads the chip over the line and compares it with the image
// in the PC (on a Quorvel-11 a compare stream serves); after a read it reads the chip a second
// time. `progressText` is the command's progress text, shown again when the write starts after
// the check's read. The worker returned carries all of these with it.
OperationWorker SaferWorker(int commandId, const WorkerChecks &checks, OperationWorker plainWorker,
                            ChipReader readWorker, const std::string &progressText);

// Shown before a write when the chip cannot be read for the check.
inline constexpr const char *PreWriteReadFailedMessage =
    "The chip could not be read for the check before writing.\nNothing was written.";
// Shown after a verify difference when the chip cannot be read back for the list.
inline constexpr const char *ReadBackFailedMessage =
    "The chip could not be read back to list the differences.";
// After a verify that reads back found the chip other than the image; the difference lines follow.
inline constexpr const char *ReadBackDifferMessage = "The chip read back differs from the image.\n";
// After a verify that reads back found the chip as the image.
// A read whose second reading differs from the first: damage on the line, so neither is believed.
inline constexpr const char *ReadTwiceDifferMessage =
    "The chip read a second time differs from the first reading: the line damaged one of them.\n";
inline constexpr const char *ReadBackAgreedNote = "\n\nRead back: the chip holds the image.";
// The title of the difference list.
inline constexpr const char *DifferenceListTitle = "Differences";

// How the difference list is shown: a box with the text by default; the program shows a
// scrollable window of its own, qvprog keeps the list for its report. Called on the worker's
// thread, after the operation's finish; what the installer means travels inside it. Empty
// restores the box.
using DifferenceListShower = std::function<void(WindowRef owner, const std::string &text)>;
void SetDifferenceListShower(DifferenceListShower shower);

// The safer write's process-wide state, every field as at start-up; `SaferWrite = {}` puts it
// back so.
struct SaferWriteState {
    // 1 when on; both 0 unless the settings file turns them on.
    int CheckChipBeforeWrite = 0;
    int ListEveryDifference = 0;
    // The last check's findings, for qvprog and the tests: the bytes that needed a 0 to 1 bit
    // (up to DifferenceListLimit listed), and the full difference list after a verify difference.
    DifferenceReport LastUnwritable;
    DifferenceReport LastDifferences;
    // Whether the settings file held the keys when they were last read.
    bool keysInFile = false;
    // SetDifferenceListShower's; empty: the box.
    DifferenceListShower listShower;
};
extern SaferWriteState SaferWrite;

// The fields by the names the rest of the program knows them by.
inline int &CheckChipBeforeWrite = SaferWrite.CheckChipBeforeWrite;
inline int &ListEveryDifference = SaferWrite.ListEveryDifference;
inline DifferenceReport &LastUnwritable = SaferWrite.LastUnwritable;
inline DifferenceReport &LastDifferences = SaferWrite.LastDifferences;
