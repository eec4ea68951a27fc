// What qvprog.exe has no backend for: the PostgreSQL log, whose client library it does not load.
#include "logbook/log_backend.h"

std::unique_ptr<ProductionLog> OpenPostgresLog(const std::string &, std::string &error, LogOpening,
                                               const LogAccess &) {
    error = "this Windows qvprog keeps its production log in an SQLite file; a PostgreSQL log "
            "needs the Linux qvprog for now";
    return nullptr;
}

bool ConnectionTargets(const std::string &, std::vector<std::string> &) {
    return false;
}
