// A done chip written to its log: its number settled with its record in one transaction, and a
// chip from the journal taken as written when its first write went in after all.
#include "logbook/log_journal.h"

namespace {

// Every field alike, the chip's seconds to the last bit among them: two chips of one second on
// one port still differ there.
bool SameRecord(const ChipRecord &a, const ChipRecord &b) {
    return a.time == b.time && a.station == b.station && a.job == b.job && a.port == b.port &&
           a.model == b.model && a.firmware == b.firmware && a.device == b.device &&
           a.dataFile == b.dataFile && a.dataSha256 == b.dataSha256 && a.serial == b.serial &&
           a.steps == b.steps && a.bytes == b.bytes && a.seconds == b.seconds &&
           a.exitCode == b.exitCode;
}

} // namespace

bool WriteDoneChip(ProductionLog &log, const DoneChip &chip, std::string &error) {
    const ChipRecord &r = chip.record;
    return r.serial ? log.SettleWithRecord(chip.counter, *r.serial, chip.outcome, r, error)
                    : log.Append(r, error);
}

bool WriteKeptChip(ProductionLog &log, const DoneChip &chip, std::string &error) {
    const ChipRecord &r = chip.record;
    if (r.serial && log.SettleWithRecord(chip.counter, *r.serial, chip.outcome, r, error))
        return true;
    if (r.serial) {
        // Settled before: by this chip's own first write whose answer was lost, or by an older
        // qvprog that settled the number and wrote the record apart and stopped between the two.
        std::vector<SerialEntry> serials;
        std::string unused;
        const SerialState wanted =
            chip.outcome == SerialOutcome::Used ? SerialState::Used : SerialState::Spoiled;
        bool settled = false;
        if (log.Serials(chip.counter, serials, unused)) {
            for (const SerialEntry &e : serials) {
                settled = settled || (e.number == *r.serial && e.state == wanted);
            }
        }
        if (!settled) {
            return false;
        }
        error.clear();
    }
    std::vector<ChipRecord> there;
    if (!log.Records(r.job, r.time, there, error)) {
        return false;
    }
    for (const ChipRecord &t : there) {
        if (SameRecord(t, r)) {
            return true;
        }
    }
    return log.Append(r, error);
}
