#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

class QTimer;

// Cuts the session of a server that has stopped answering. A server whose
// backend was stopped, or a network path that drops everything, never closes
// the connection, and the kernel still acknowledges what the client sends:
// keep-alives and the user time-out never fire, and a stopped server cannot
// run a time-out of its own, so the client library would wait for the answer
// without end. The watch looks, on a thread of its own, at the sessions that
// wait for an answer and shuts down the socket of one that has waited longer
// than its bound, or, once its owner ends, longer than a short grace: the
// waiting call then returns at once with an error.
//
// A session being opened is watched too: the driver sends its own first
// statements before the connection learns the socket, so a cut then looks
// for the socket itself (see AwaitOpening).
//
// Every call is safe from any thread; each connection is used by one thread.
class AnswerWatch
{
public:
    // How long a statement under way may still take once the end is asked for.
    static constexpr qint64 kEndGraceMs = 500;
    // How often the sessions that wait are looked at.
    static constexpr int kTickMs = 50;

    AnswerWatch();
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // A connection to watch: its answers may take `boundMs`, and none waits
    // past the grace once `ending` (when given) turns true.
    int Add(qint64 boundMs, const std::atomic<bool>* ending);
    void Remove(int id);
    // The socket of the connection's session (-1: none). The watch keeps a
    // duplicate of it: the number the session closes may be reused at once,
    // the duplicate still names this socket.
    void SetSocket(int id, int socket);
    // An answer is awaited from now on; the bound runs from here.
    void Await(int id);
    // The connection opens a session to a server at `port` from now on,
    // which may take `boundMs` (not less than the connection's bound). Until
    // it learns the socket (SetSocket) or the wait ends (Done), a cut shuts
    // the sockets to that port that the process opened since this call and
    // that no other watched session (of any watch) has or may have made as
    // it opens: its own, or one made meanwhile without a watch (a probe),
    // which then fails too.
    void AwaitOpening(int id, int port, qint64 boundMs);
    // Whether the watch has cut the session since it was set.
    bool Cut(int id) const;
    // No answer is awaited any more.
    void Done(int id);

private:
    struct Entry
    {
        qint64 boundMs = 0;
        qint64 waitBoundMs = 0;      // of the wait under way
        const std::atomic<bool>* ending = nullptr;
        int socket = -1;             // our duplicate
        quint64 inode = 0;           // the socket's, while there is one
        bool awaiting = false;
        bool opening = false;        // a session is being opened: its socket is not known yet
        int port = 0;                // the server's, while opening
        QSet<quint64> before;        // the sockets of the process when the opening began
        qint64 since = 0;            // when the answer was first awaited
        qint64 endSeen = -1;         // when the watch first saw the end
        bool cut = false;
    };

    void Tick();
    // Must hold m_lock.
    void StartTicking();
    // Shuts the sockets that only the opening `entry` can have made; must
    // hold m_lock. How many it shut.
    int ShutOpening(int id, const Entry& entry) const;
    static void CloseSocket(Entry& entry);

    mutable QMutex m_lock;
    QHash<int, Entry> m_entries;
    int m_next = 0;
    bool m_ticking = false;
    QElapsedTimer m_clock;
    QThread m_thread;
    QObject* m_ticker = nullptr;   // lives on m_thread
    QTimer* m_timer = nullptr;     // the ticker's
};
