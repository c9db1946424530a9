/*
 * Opens a separate non-blocking session to the server with the settings' host, port, database,
 * user, password and TLS. Through that session it ends the backend sessions whose process ids it
 * is given and reports those that still held a transaction. Run does the whole exchange on the
 * calling thread. Start runs it on the object's one-thread pool, and Running and Take read the
 * state and the last Outcome under m_lock. Every wait passes through Waiter, which polls the
 * socket in steps of at most 20 ms, so the stop flag the destructor sets, or the caller's ending
 * flag, cuts it short.
 */
#include "core/storage/ServerProbe.h"

#include "core/storage/LibPq.h"
#include "core/storage/StorageLog.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <poll.h>

using namespace Qt::StringLiterals;

namespace {

// How often a wait looks whether the probe is to stop.
constexpr int kStepMs = 20;

struct Finish
{
    // The deleter only runs on a non-null session, which exists only after LibPq::Get succeeded,
    // so Get() is not null here.
    void operator()(PGconn* conn) const { LibPq::Get()->PQfinish(conn); }
};
using Connection = std::unique_ptr<PGconn, Finish>;

struct Clear
{
    void operator()(PGresult* result) const { LibPq::Get()->PQclear(result); }
};
using Result = std::unique_ptr<PGresult, Clear>;

class Waiter
{
public:
    Waiter(const std::atomic<bool>& stop, const std::atomic<bool>* ending) : m_stop(stop), m_ending(ending) {}

    bool Stopped() const { return m_stop.load() || (m_ending && m_ending->load()); }

    // Until the socket is ready for `events`; false when the deadline passed
    // or the probe is to stop first.
    bool Ready(int socket, short events, const QDeadlineTimer& deadline) const
    {
        // Example: with 55 ms left the socket is polled for 20, 20 and 15 ms. A forever deadline
        // reports -1 remaining and is polled in 20 ms steps until ready or stopped.
        while (!Stopped() && !deadline.hasExpired()) {
            pollfd p{socket, events, 0};
            const qint64 left = deadline.remainingTime();
            const int ms = int(left < 0 ? kStepMs : std::min<qint64>(left, kStepMs));
            const int got = ::poll(&p, 1, ms);
            if (got > 0)
                return true;
            // An interrupted poll is retried; any other poll error ends the wait.
            if (got < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

private:
    const std::atomic<bool>& m_stop;
    const std::atomic<bool>* m_ending;
};

QString DriverText(const LibPq& pq, const PGconn* conn)
{
    return QString::fromLocal8Bit(pq.PQerrorMessage(conn)).trimmed();
}

Connection Connect(const LibPq& pq, const DbConnectionSettings& settings, int connectSeconds, const Waiter& waiter,
                   QString& error)
{
    // The byte arrays hold the texts that keys/values point into and live until the function
    // returns.
    const QByteArray host = settings.host.toUtf8();
    const QByteArray port = QByteArray::number(settings.port);
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    // An empty mode becomes "prefer"; a given one is lower-cased.
    const QByteArray sslMode = settings.sslMode.isEmpty() ? QByteArray("prefer") : settings.sslMode.toLower().toUtf8();
    const QByteArray rootCert = settings.sslRootCert.toUtf8();
    std::vector<const char*> keys{"host", "port", "dbname", "user", "password", "sslmode"};
    std::vector<const char*> values{host.constData(), port.constData(), database.constData(),
                                    user.constData(), password.constData(), sslMode.constData()};
    if (!rootCert.isEmpty()) {
        keys.push_back("sslrootcert");
        values.push_back(rootCert.constData());
    }
    // libpq expects both arrays to end in a null entry; the final 0 argument keeps dbname from
    // being read as a connection string.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Connection conn(pq.PQconnectStartParams(keys.data(), values.data(), 0));
    if (!conn || pq.PQstatus(conn.get()) == CONNECTION_BAD) {
        error = conn ? DriverText(pq, conn.get()) : u"out of memory"_s;
        return {};
    }
    // One deadline covers the whole handshake, not each poll.
    const QDeadlineTimer deadline(qint64(connectSeconds) * 1000);
    // Before the first poll the library wants to write.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            error = DriverText(pq, conn.get());
            return {};
        }
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (!waiter.Ready(pq.PQsocket(conn.get()), events, deadline)) {
            error = waiter.Stopped() ? u"given up for the end"_s
                                     : u"no connection within %1 s"_s.arg(connectSeconds);
            return {};
        }
        state = pq.PQconnectPoll(conn.get());
    }
    // Non-blocking, so the query's send in Ask can be flushed piecewise with PQflush instead of
    // blocking.
    pq.PQsetnonblocking(conn.get(), 1);
    return conn;
}

// Ends the sessions given up and tells those that still hold a transaction.
ServerProbe::Outcome Ask(const LibPq& pq, PGconn* conn, const QList<int>& givenUp, qint64 answerMs,
                         const Waiter& waiter)
{
    ServerProbe::Outcome out;
    QByteArrayList ids;
    for (int pid : givenUp)
        ids.append(QByteArray::number(pid));
    // A PostgreSQL array literal, e.g. ids 12 and 34 give "{12,34}"; an empty list gives "{}",
    // which matches no row, so the probe answers with nobody holding.
    const QByteArray list = '{' + ids.join(',') + '}';
    const char* values[1] = {list.constData()};
    // pg_terminate_backend is called for every matched session; the probe's own session is
    // excluded.
    const char* sql = "SELECT pid, xact_start IS NOT NULL, pg_terminate_backend(pid) FROM pg_stat_activity"
                      " WHERE pid = ANY($1::int[]) AND pid <> pg_backend_pid()";
    if (!pq.PQsendQueryParams(conn, sql, 1, nullptr, values, nullptr, nullptr, 0)) {
        out.error = DriverText(pq, conn);
        return out;
    }
    const QDeadlineTimer deadline(answerMs);
    while (pq.PQflush(conn) == 1) {
        if (!waiter.Ready(pq.PQsocket(conn), POLLOUT, deadline)) {
            out.error = u"no answer within %1 ms"_s.arg(answerMs);
            return out;
        }
    }
    bool ok = false;
    // Results are read until PQgetResult gives null, so an error result is recorded but the
    // remaining results are still drained.
    for (;;) {
        while (pq.PQisBusy(conn)) {
            if (!waiter.Ready(pq.PQsocket(conn), POLLIN, deadline) || !pq.PQconsumeInput(conn)) {
                out.error = waiter.Stopped() ? u"given up for the end"_s
                    : deadline.hasExpired()  ? u"no answer within %1 ms"_s.arg(answerMs)
                                             : DriverText(pq, conn);
                return out;
            }
        }
        const Result result(pq.PQgetResult(conn));
        if (!result)
            break;
        if (pq.PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            out.error = QString::fromLocal8Bit(pq.PQresultErrorMessage(result.get())).trimmed();
            continue;
        }
        ok = true;
        for (int row = 0; row < pq.PQntuples(result.get()); ++row) {
            // Column 1 is the boolean in libpq's text form, 't' or 'f'.
            if (*pq.PQgetvalue(result.get(), row, 1) == 't')
                out.holding.append(QByteArray(pq.PQgetvalue(result.get(), row, 0)).toInt());
        }
    }
    // Answered only when a rows result arrived, no error was seen and no ended session held a
    // transaction.
    out.answered = ok && out.error.isEmpty() && out.holding.isEmpty();
    if (ok && !out.holding.isEmpty())
        out.error = u"a session given up still holds a transaction"_s;
    return out;
}

} // namespace

ServerProbe::ServerProbe(const DbConnectionSettings& settings, int connectSeconds, qint64 answerMs,
                         const std::atomic<bool>* ending)
    : m_settings(settings), m_connectSeconds(connectSeconds), m_answerMs(answerMs), m_ending(ending)
{
    // One thread, so at most one probe runs at a time.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(u"server-probe"_s);
}

ServerProbe::~ServerProbe()
{
    // The running task uses this object; setting m_stop makes its Waiter give up, and waitForDone
    // lets it finish before the members go.
    m_stop = true;
    m_pool.waitForDone();
}

ServerProbe::Outcome ServerProbe::Run(const DbConnectionSettings& settings, int connectSeconds, qint64 answerMs,
                                      const QList<int>& givenUp, const std::atomic<bool>& stop,
                                      const std::atomic<bool>* ending)
{
    const Waiter waiter(stop, ending);
    Outcome out;
    const LibPq* pq = LibPq::Get(&out.error);
    if (!pq)
        return out;
    const Connection conn = Connect(*pq, settings, connectSeconds, waiter, out.error);
    if (!conn)
        return out;
    return Ask(*pq, conn.get(), givenUp, answerMs, waiter);
}

void ServerProbe::Start(const QList<int>& givenUp)
{
    {
        const QMutexLocker lock(&m_lock);
        if (m_running)
            return;
        m_running = true;
        // Cleared here so Take gives nothing until this run ends.
        m_outcome.reset();
    }
    // givenUp is captured by value, since the caller's list may change before the task runs.
    m_pool.start([this, givenUp] {
        const Outcome out = Run(m_settings, m_connectSeconds, m_answerMs, givenUp, m_stop, m_ending);
        if (!out.answered)
            qCDebug(lcStorage) << "server" << m_settings.Describe() << "still silent:" << out.error;
        const QMutexLocker lock(&m_lock);
        m_outcome = out;
        m_running = false;
    });
}

bool ServerProbe::Running() const
{
    const QMutexLocker lock(&m_lock);
    return m_running;
}

std::optional<ServerProbe::Outcome> ServerProbe::Take()
{
    const QMutexLocker lock(&m_lock);
    // Exchange so each outcome is handed out only once.
    return std::exchange(m_outcome, std::nullopt);
}
