#pragma once

#include <libpq-fe.h>

#include <QString>

// The server's client library, for the few calls the program makes on it
// beside Qt's driver: a session's socket and id for the answer watch, and the
// probe that asks a silent server without blocking. It is loaded by name
// when first asked for (the name the driver itself needs, so the driver's
// connections and these calls share one library), never linked: a program
// that stores only in SQLite files does not map it, nor its TLS stack.
// Each member is the library's function of that name.
struct LibPq
{
    decltype(&::PQbackendPID) PQbackendPID = nullptr;
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQconnectPoll) PQconnectPoll = nullptr;
    decltype(&::PQconnectStartParams) PQconnectStartParams = nullptr;
    decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQflush) PQflush = nullptr;
    decltype(&::PQgetResult) PQgetResult = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQisBusy) PQisBusy = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQsendQueryParams) PQsendQueryParams = nullptr;
    decltype(&::PQsetnonblocking) PQsetnonblocking = nullptr;
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;

    // The library, loaded by the first call (of any thread) and kept for the
    // process's life; null, with the loader's reason in `error`, when it
    // cannot be loaded or lacks one of the functions.
    static const LibPq* Get(QString* error = nullptr);
};
