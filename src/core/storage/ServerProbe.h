#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <optional>

// Asks, off the caller's thread, whether a server answers again: a
// connection made without blocking and one short statement, each within its
// bound, and given up at once when the caller ends. A connection whose server
// fell silent learns this way when to try again, without waiting on its own
// thread for a server that may still be silent.
//
// Sessions the caller gave up (their backend ids) are ended on the server,
// and the server counts as answering only once none of them holds a
// transaction any more: the last statement such a session was sent may be a
// COMMIT the server has not read yet, and what it stores must be there (or
// not) before anything is stored again.
//
// Start, Running and Take are for one thread, the caller's.
class ServerProbe
{
public:
    struct Outcome
    {
        bool answered = false;
        QString error;       // why not, in the driver's words or ours
        QList<int> holding;  // the sessions given up that still hold a transaction
    };

    ServerProbe(const DbConnectionSettings& settings, int connectSeconds, qint64 answerMs,
                const std::atomic<bool>* ending);
    // Gives a probe under way up and waits for it: it looks every few
    // milliseconds whether it is to stop.
    ~ServerProbe();
    ServerProbe(const ServerProbe&) = delete;
    ServerProbe& operator=(const ServerProbe&) = delete;

    // Starts a probe unless one runs.
    void Start(const QList<int>& givenUp);
    bool Running() const;
    // The outcome of the probe that ended last, once.
    std::optional<Outcome> Take();

    // One probe on the calling thread; what Start runs.
    static Outcome Run(const DbConnectionSettings& settings, int connectSeconds, qint64 answerMs,
                       const QList<int>& givenUp, const std::atomic<bool>& stop, const std::atomic<bool>* ending);

private:
    const DbConnectionSettings m_settings;
    const int m_connectSeconds;
    const qint64 m_answerMs;
    const std::atomic<bool>* m_ending;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_lock;
    bool m_running = false;
    std::optional<Outcome> m_outcome;
    QThreadPool m_pool;   // last: it waits for the probe before the rest goes
};
