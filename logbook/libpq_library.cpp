// Loads libpq and finds its functions, once per process.
#include "logbook/libpq_library.h"

#include <dlfcn.h>

namespace {

// Loads the PostgreSQL client library at run time and hands out a table of its functions, so the
// program can start without the library installed. Load opens the library and fills the table name
// by name, and LoadLibPq keeps that one result for the process. An empty `error` is the only sign
// that the table is complete.
struct Loaded {
    LibPq pq{};
    std::string error;
};

template <typename Function> bool Find(void *library, const char *name, Function &function) {
    // The cast trusts the caller: the name and the type of the pointer passed in must belong
    // together, as nothing here can check them.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Loaded Load() {
    Loaded loaded;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. The handle is not
    // closed, since the function pointers are valid only while the library stays loaded.
    void *library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        loaded.error = "a PostgreSQL log needs the PostgreSQL client library (libpq.so.5, Debian "
                       "package libpq5), which cannot be loaded: " +
                       std::string(dlerror());
        return loaded;
    }
    LibPq &pq = loaded.pq;
    const char *missing = nullptr;
    auto find = [&](const char *name, auto &function) {
        // After the first missing name the rest are not looked up, so the message names that one,
        // and later entries stay null.
        if (!missing && !Find(library, name, function)) {
            missing = name;
        }
    };
    find("PQconnectdbParams", pq.connectdbParams);
    find("PQstatus", pq.status);
    find("PQerrorMessage", pq.errorMessage);
    find("PQfinish", pq.finish);
    find("PQreset", pq.reset);
    find("PQsetNoticeProcessor", pq.setNoticeProcessor);
    find("PQconninfoParse", pq.conninfoParse);
    find("PQconninfoFree", pq.conninfoFree);
    find("PQfreemem", pq.freemem);
    find("PQexec", pq.exec);
    find("PQexecParams", pq.execParams);
    find("PQresultStatus", pq.resultStatus);
    find("PQclear", pq.clear);
    find("PQntuples", pq.ntuples);
    find("PQgetvalue", pq.getvalue);
    find("PQgetlength", pq.getlength);
    find("PQgetisnull", pq.getisnull);
    find("PQconnectStartParams", pq.connectStartParams);
    find("PQconnectPoll", pq.connectPoll);
    find("PQsocket", pq.socket);
    find("PQsetnonblocking", pq.setnonblocking);
    find("PQsendQueryParams", pq.sendQueryParams);
    find("PQflush", pq.flush);
    find("PQconsumeInput", pq.consumeInput);
    find("PQisBusy", pq.isBusy);
    find("PQgetResult", pq.getResult);
    if (missing) {
        loaded.error = std::string("the PostgreSQL client library lacks ") + missing;
    }
    return loaded;
}

} // namespace

const LibPq *LoadLibPq(std::string &error) {
    // Initialised once, even when several threads arrive together. A failure is kept as well: each
    // later call returns the same error without trying to load again.
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    // Points into the static, so the caller must not free it; `error` is left alone on success.
    return &loaded.pq;
}
