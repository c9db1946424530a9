#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>

class QTcpServer;
class QTcpSocket;

// Stands between a program and a server, on a thread of its own (the program
// may wait on its side while the test's loop waits on its own), and passes
// every byte both ways, unless told otherwise:
// - to stall: from then on it passes nothing in either direction, for new
//   connections too, while it still takes what comes - as a network path
//   looks that drops everything while the kernel next to the sender still
//   acknowledges. Told to go on, it passes what it held, in order, and
//   closes what was closed meanwhile;
// - to stall once the program sends a statement that holds `marker`: the
//   statement reaches the server, its answer and all after it are held, as
//   when the path goes silent just then;
// - to stall at a transaction's COMMIT: once a connection sent `marker`,
//   its next COMMIT reaches the server, and then nothing passes either way
//   (for `ms`, when given) - a path that goes silent just as the commit
//   went out, with other connections' traffic around it;
// - to lose the next COMMIT's answer: it passes the COMMIT on, lets the
//   server work a moment and cuts the connection before the answer gets back,
//   the one case where the program cannot know whether its rows were stored;
// - to hold what the program sends for a while before it passes it on, as a
//   server a network away answers later.
// It counts the round trips it passed: each time the program sends after it
// was answered (or first), it waits for the server once more.
class ServerProxy : public QObject
{
public:
    explicit ServerProxy(quint16 serverPort);
    ~ServerProxy() override;

    quint16 Port() const { return m_port; }
    // The server's settings, through the proxy.
    DbConnectionSettings Through(DbConnectionSettings server) const
    {
        server.port = m_port;
        return server;
    }
    // Returns once in force.
    void Stall(bool stall);
    // Stalls, and goes on by itself after `ms` (a test that may wait on the
    // program meanwhile cannot tell it).
    void StallFor(int ms);
    void StallOnceSent(const QByteArray& marker);
    // The same, counting only what is sent once `gate` was.
    void StallOnceSentAfter(const QByteArray& gate, const QByteArray& marker);
    void StallAtCommitOnceSent(const QByteArray& marker, int ms = 0);
    void LoseNextCommitAnswer() { m_loseCommit = true; }
    int CommitAnswersLost() const { return m_commitsLost; }
    // What the program sends from now on reaches the server `ms` later.
    void Delay(int ms) { m_delayMs = ms; }
    // The round trips since the proxy was made.
    qint64 RoundTrips() const { return m_roundTrips; }

private:
    struct Pair;
    void Serve(QTcpSocket* client);
    void Pass(Pair& pair);
    void GoOn();

    const quint16 m_serverPort;
    quint16 m_port = 0;
    std::atomic<bool> m_loseCommit{false};
    std::atomic<int> m_commitsLost{0};
    std::atomic<int> m_delayMs{0};
    std::atomic<qint64> m_roundTrips{0};
    QElapsedTimer m_clock;   // the proxy thread's
    bool m_stalled = false;   // the proxy thread's
    QByteArray m_stallMarker;   // the proxy thread's
    QByteArray m_stallGate;     // the proxy thread's: the marker counts once this was sent
    QByteArray m_commitMarker;  // the proxy thread's
    int m_commitStallMs = 0;    // the proxy thread's
    QThread m_thread;
    QTcpServer* m_listen = nullptr;
    QList<Pair*> m_pairs;
};
