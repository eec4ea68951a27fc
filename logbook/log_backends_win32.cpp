// The production log in qvprog.exe: neither database's client library is built for Windows here,
// so opening a log is refused with a message that says where the log can be used.
#include "logbook/log_backend.h"

namespace {
std::unique_ptr<ProductionLog> Refused(std::string &error) {
    error = "the production log and serial numbers need the Linux qvprog for now; this Windows "
            "qvprog cannot open one";
    return nullptr;
}
} // namespace

std::unique_ptr<ProductionLog> OpenSqliteLog(const std::string &, std::string &error, LogOpening) {
    return Refused(error);
}

std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &, std::string &error,
                                               LogOpening) {
    return Refused(error);
}

bool ProductionLogsAvailable() {
    return false;
}
