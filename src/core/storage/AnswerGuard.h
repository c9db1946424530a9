#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <memory>

class AnswerWatch;
class ServerProbe;

// What one server connection keeps against a server that falls silent: its
// place in the watch, which cuts a session that waits for an answer longer
// than the bound; the sessions given up on it; and the probe by which it
// learns, off its own thread, that the server answers again. While the
// server counts as silent the connection tries nothing on its own thread:
// every attempt to connect fails at once with the cause and starts a probe
// unless one runs; once a probe found the server answering, the next attempt
// connects. An attempt to connect that waited and failed makes the server
// count as silent the same way, so that no later one waits on the
// connection's thread for a server that may not answer. A server that answers the probe but then holds
// the next session as long (a lock another session keeps) is tried less
// often each time, until a transaction is stored again. One thread, the
// connection's.
class AnswerGuard
{
public:
    AnswerGuard(AnswerWatch& watch, qint64 boundMs, const std::atomic<bool>* ending);
    ~AnswerGuard();
    AnswerGuard(const AnswerGuard&) = delete;
    AnswerGuard& operator=(const AnswerGuard&) = delete;

    qint64 BoundMs() const { return m_boundMs; }

    // The connection's session: made (its socket and the server's id of it)
    // and going.
    void Opened(int socket, int backend);
    void Closing();

    // Around every wait for an answer; only the outermost ends the watch, and
    // each start and each answer starts the bound afresh.
    void Await();
    void Done();
    // Await for opening a session to a server at `port`, which may take as
    // long as the connect time-out: the driver's first statements come
    // before Opened. Ended by Done.
    void Connecting(int port, int connectSeconds);
    // How long opening a session may take: the bound, or the connect
    // time-out when that is longer.
    qint64 OpeningMs(int connectSeconds) const { return OpeningMs(m_boundMs, connectSeconds); }
    static qint64 OpeningMs(qint64 boundMs, int connectSeconds)
    {
        return std::max<qint64>(boundMs, connectSeconds * qint64(1000));
    }
    // An answer came within a wait that goes on (rows read one after
    // another): the bound starts afresh.
    void Answered();
    // Whether the watch has cut the session.
    bool Cut() const;
    // The session is given up (cut, and `why` says so): the server counts as
    // silent. Once per session.
    void GiveUp(const DbConnectionSettings& settings, const QString& why);
    // A transaction was stored: the server works.
    void Stored() { m_givenUpInARow = 0; }

    // Before an attempt to connect: false, with the cause, while the server
    // counts as silent and no probe has found it answering since.
    bool MayConnect(const DbConnectionSettings& settings, int connectSeconds, QString* why);
    // An attempt to connect failed for `why` after `tookMs`: one refused at
    // once (the server stopped) is tried again as before, one that waited
    // makes the server count as silent.
    void ConnectFailed(const DbConnectionSettings& settings, const QString& why, qint64 tookMs);

private:
    void Silent(const DbConnectionSettings& settings, const QString& why);

    AnswerWatch& m_watch;
    const int m_id;
    const qint64 m_boundMs;
    const std::atomic<bool>* const m_ending;
    int m_depth = 0;
    int m_backend = 0;          // the session's, 0 when none or given up
    bool m_silent = false;
    QString m_why;
    QList<int> m_givenUp;       // sessions given up that may still hold a transaction
    int m_givenUpInARow = 0;    // sessions given up since a transaction was last stored
    QDeadlineTimer m_quietUntil;   // no probe before
    DbConnectionSettings m_server;   // the server that counts as silent
    std::unique_ptr<ServerProbe> m_probe;
};
