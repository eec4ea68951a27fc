// What qvprog.exe has no backend for: the PostgreSQL log, whose client library it does not load;
// and the journal of chips the log did not take, which is kept by the Linux qvprog only.
#include "logbook/log_backend.h"
#include "logbook/log_journal.h"

std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &, std::string &error, LogOpening,
                                               const LogAccess &) {
    error = "this Windows qvprog keeps its production log in an SQLite file; a PostgreSQL log "
            "needs the Linux qvprog for now";
    return nullptr;
}

bool ConnectionTargets(const std::string &, std::vector<std::string> &) {
    return false;
}

namespace {
const char *const kNoJournal = "this Windows qvprog keeps no journal of chips the log refused";
} // namespace

std::string JournalPath(const std::string &jobPath) {
    return jobPath + ".qvjournal";
}

bool KeepInJournal(const std::string &, const DoneChip &, std::string &error) {
    error = kNoJournal;
    return false;
}

bool ReadJournal(const std::string &, std::vector<DoneChip> &chips, std::size_t &unreadable,
                 std::string &) {
    chips.clear();
    unreadable = 0;
    return true;
}

bool WriteJournalToLog(const std::string &, ProductionLog &, const std::string &,
                       std::size_t &written, std::string &) {
    written = 0;
    return true;
}
