// What a station could not write to its production log: each chip whose record (and its serial
// number's outcome) the log did not take, kept in a journal file beside the job and written to the
// log when it answers again, oldest first. A journal never hands out a number: only the log does,
// so a chip is journaled only after its number was taken.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "logbook/production_log.h"

// One chip done: its number's outcome (when it has one) and its record.
struct DoneChip {
    std::string log;     // the log it belongs to, as ShownLogLocation shows it
    std::string counter; // the serial counter, "" when the chip has no number
    SerialOutcome outcome = SerialOutcome::Spoiled;
    ChipRecord record; // record.serial is the chip's number
};

// Writes the chip to the log: its number settled with its record in one transaction, or the
// record alone for a chip without a number.
bool WriteDoneChip(ProductionLog &log, const DoneChip &chip, std::string &error);
// The same for a chip from the journal, whose first write may have lost its answer (or an older
// qvprog's, settled apart from its record, stopped half-way): a number already settled the same
// way, and a record already there with every field alike, are taken as written.
bool WriteKeptChip(ProductionLog &log, const DoneChip &chip, std::string &error);

// The journal of the job at `jobPath`: boot.qvjob keeps boot.qvjournal.
std::string JournalPath(const std::string &jobPath);

// Adds the chip to the journal, on disk before it returns; several processes (a gang) may add at
// once. false with `error` when it cannot be written.
bool KeepInJournal(const std::string &journal, const DoneChip &chip, std::string &error);

// Every chip waiting in the journal (none when there is no journal); `unreadable` counts the lines
// that are no chip (kept as they are).
bool ReadJournal(const std::string &journal, std::vector<DoneChip> &chips, std::size_t &unreadable,
                 std::string &error);

// Writes the journal's chips that belong to `log` (by `logShown`) to it, oldest first, and keeps
// the rest: those of another log, and from the first the log does not take on. `written` counts
// the chips written. false with `error` when the log stopped taking them or the journal could not
// be rewritten; what was not written stays in the journal either way.
bool WriteJournalToLog(const std::string &journal, ProductionLog &log, const std::string &logShown,
                       std::size_t &written, std::string &error);
