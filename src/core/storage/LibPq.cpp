/*
 * Loads the server's client library at run time and fills one LibPq table with the addresses of
 * its functions, once per process. Get holds the result of Load in a function-local static, so the
 * first caller of any thread does the loading (C++ makes that initialisation thread-safe) and
 * every later call returns the same table or the same error. Load stops at the first function it
 * cannot resolve, so the error names only that function.
 */
#include "core/storage/LibPq.h"

#include <dlfcn.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The name Qt's driver for the server is linked against.
constexpr char kLibrary[] = "libpq.so.5";

// The outcome of the one load: the table when every function was found, otherwise the reason.
struct Loaded
{
    std::optional<LibPq> api;
    QString error;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, QString& error)
{
    // dlsym gives null for a name the library does not export; that null is also the failure
    // signal returned.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        error = QString::fromLatin1(kLibrary) + u" lacks "_s + QString::fromLatin1(name);
    return function != nullptr;
}

Loaded Load()
{
    Loaded out;
    // Never closed: the driver's connections use the same library.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        // dlerror can return null, so a fixed text stands in for its message.
        out.error = why ? QString::fromLocal8Bit(why) : QString::fromLatin1(kLibrary) + u" cannot be loaded"_s;
        return out;
    }
    LibPq api;
    // Each Resolve writes its failure straight into out.error; the && chain stops at the first
    // missing function and leaves api unset.
    QString& e = out.error;
    if (Resolve(library, "PQbackendPID", api.PQbackendPID, e) && Resolve(library, "PQclear", api.PQclear, e)
        && Resolve(library, "PQconnectPoll", api.PQconnectPoll, e)
        && Resolve(library, "PQconnectStartParams", api.PQconnectStartParams, e)
        && Resolve(library, "PQconsumeInput", api.PQconsumeInput, e)
        && Resolve(library, "PQerrorMessage", api.PQerrorMessage, e) && Resolve(library, "PQfinish", api.PQfinish, e)
        && Resolve(library, "PQflush", api.PQflush, e) && Resolve(library, "PQgetResult", api.PQgetResult, e)
        && Resolve(library, "PQgetvalue", api.PQgetvalue, e) && Resolve(library, "PQisBusy", api.PQisBusy, e)
        && Resolve(library, "PQntuples", api.PQntuples, e)
        && Resolve(library, "PQresultErrorMessage", api.PQresultErrorMessage, e)
        && Resolve(library, "PQresultStatus", api.PQresultStatus, e)
        && Resolve(library, "PQsendQueryParams", api.PQsendQueryParams, e)
        && Resolve(library, "PQsetnonblocking", api.PQsetnonblocking, e)
        && Resolve(library, "PQsocket", api.PQsocket, e) && Resolve(library, "PQstatus", api.PQstatus, e))
        out.api = api;
    return out;
}

} // namespace

const LibPq* LibPq::Get(QString* error)
{
    // Load runs only once, so a library that failed to load is not tried again later in the
    // process.
    static const Loaded loaded = Load();
    if (!loaded.api && error)
        *error = loaded.error;
    return loaded.api ? &*loaded.api : nullptr;
}
