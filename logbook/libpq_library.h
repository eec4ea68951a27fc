// libpq, loaded the first time a PostgreSQL log is opened: linked in, its two dozen libraries
// would triple the start-up time of every qvprog command, most of which never use it.
#pragma once
#include <libpq-fe.h>

#include <string>

struct LibPq {
    decltype(&PQconnectdbParams) connectdbParams;
    decltype(&PQstatus) status;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQfinish) finish;
    decltype(&PQreset) reset;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&PQconninfoParse) conninfoParse;
    decltype(&PQconninfoFree) conninfoFree;
    decltype(&PQfreemem) freemem;
    decltype(&PQexec) exec;
    decltype(&PQexecParams) execParams;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQclear) clear;
    decltype(&PQntuples) ntuples;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQgetlength) getlength;
    decltype(&PQgetisnull) getisnull;
    // The non-blocking calls, so that every wait for the server has a deadline of ours.
    decltype(&PQconnectStartParams) connectStartParams;
    decltype(&PQconnectPoll) connectPoll;
    decltype(&PQsocket) socket;
    decltype(&PQsetnonblocking) setnonblocking;
    decltype(&PQsendQueryParams) sendQueryParams;
    decltype(&PQflush) flush;
    decltype(&PQconsumeInput) consumeInput;
    decltype(&PQisBusy) isBusy;
    decltype(&PQgetResult) getResult;
};

// The loaded library, or nullptr with `error` saying what is missing.
const LibPq *LoadLibPq(std::string &error);
