// The production log in qvprog.exe: neither database's client library is built for Windows here,
// so opening a log is refused with a message that says where the log can be used.
#include "logbook/log_backend.h"
#include "logbook/log_journal.h"

namespace {
std::unique_ptr<ProductionLog> Refused(std::string &error) {
    error = "the production log and serial numbers need the Linux qvprog for now; this Windows "
            "qvprog cannot open one";
    return nullptr;
}
} // namespace

std::unique_ptr<ProductionLog> OpenSqliteLog(const std::string &, std::string &error, LogOpening,
                                             const LogAccess &) {
    return Refused(error);
}

std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &, std::string &error, LogOpening,
                                               const LogAccess &) {
    return Refused(error);
}

bool ProductionLogsAvailable() {
    return false;
}

bool ConnectionTargets(const std::string &, std::vector<std::string> &) {
    return false;
}

bool WriteDoneChip(ProductionLog &, const DoneChip &, std::string &error) {
    return Refused(error) != nullptr;
}

bool WriteKeptChip(ProductionLog &, const DoneChip &, std::string &error) {
    return Refused(error) != nullptr;
}

std::string JournalPath(const std::string &jobPath) {
    return jobPath + ".qvjournal";
}

bool KeepInJournal(const std::string &, const DoneChip &, std::string &error) {
    return Refused(error) != nullptr;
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
