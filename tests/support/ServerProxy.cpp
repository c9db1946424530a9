/*
 * Relays TCP between local clients and a server port from a thread of its own, and can stall,
 * delay or cut the traffic. The constructor moves the object into m_thread and sets up the
 * listener there. Each control method hands its work to that thread through invokeMethod, most of
 * them waiting until it is done, so Pair state is touched on that thread only. Serve pairs each
 * accepted client with a new server socket. Pass moves the bytes both ways, applies delays, stall
 * markers and commit handling, and passes on closes.
 */
#include "ServerProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

// How long the server may work on a COMMIT whose answer is then lost.
constexpr int kCommitWorkMs = 300;

} // namespace

// State of one relayed connection, kept in m_pairs and deleted with the proxy.
struct ServerProxy::Pair
{
    QTcpSocket* client = nullptr;
    QTcpSocket* server = nullptr;
    bool clientGone = false;
    bool serverGone = false;
    bool answersLost = false;
    bool commitStalls = false;   // the connection sent the commit marker: its COMMIT stalls
    bool answered = true;   // the server spoke last: what the client sends next is a round trip
    // Due times count in m_clock's milliseconds.
    QList<QPair<qint64, QByteArray>> delayed;   // for the server, each with the time it is due
};

ServerProxy::ServerProxy(quint16 serverPort) : m_serverPort(serverPort)
{
    m_thread.start();
    // Started first, then the object is moved, so its slots and timers run in that thread; the
    // blocking call below sets m_port before the constructor returns.
    moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_clock.start();
            m_listen = new QTcpServer(this);
            // Port 0 lets the system pick one; m_port is where clients connect.
            m_listen->listen(QHostAddress::LocalHost, 0);
            m_port = m_listen->serverPort();
            connect(m_listen, &QTcpServer::newConnection, this, [this] {
                // Takes every pending connection, as one signal may stand for several.
                while (QTcpSocket* client = m_listen->nextPendingConnection())
                    Serve(client);
            });
        },
        Qt::BlockingQueuedConnection);
}

ServerProxy::~ServerProxy()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Sockets going tell nothing any more.
            for (Pair* pair : std::as_const(m_pairs)) {
                // Disconnected first, so that deleting the sockets runs no handler on pairs that
                // are being freed.
                pair->client->disconnect(this);
                pair->server->disconnect(this);
            }
            // The children are the listener and all sockets; the pairs are freed after them.
            qDeleteAll(children());
            qDeleteAll(m_pairs);
            m_pairs.clear();
        },
        Qt::BlockingQueuedConnection);
    // Quits only after the cleanup has run in the thread.
    m_thread.quit();
    m_thread.wait();
}

void ServerProxy::Stall(bool stall)
{
    QMetaObject::invokeMethod(
        this,
        [this, stall] {
            // Stall(false) resumes and passes on everything that waited.
            if (stall)
                m_stalled = true;
            else
                GoOn();
        },
        Qt::BlockingQueuedConnection);
}

void ServerProxy::StallFor(int ms)
{
    Stall(true);
    // Stall(true) has already blocked, so the stall holds on return; the resume timer is set up
    // without waiting.
    QMetaObject::invokeMethod(this, [this, ms] { QTimer::singleShot(ms, this, [this] { GoOn(); }); });
}

void ServerProxy::StallOnceSent(const QByteArray& marker)
{
    QMetaObject::invokeMethod(this, [this, marker] {
        // With no gate, the marker alone triggers the stall.
        m_stallGate.clear();
        m_stallMarker = marker;
    }, Qt::BlockingQueuedConnection);
}

void ServerProxy::StallOnceSentAfter(const QByteArray& gate, const QByteArray& marker)
{
    QMetaObject::invokeMethod(
        this,
        [this, gate, marker] {
            m_stallGate = gate;
            m_stallMarker = marker;
        },
        Qt::BlockingQueuedConnection);
}

void ServerProxy::StallAtCommitOnceSent(const QByteArray& marker, int ms)
{
    QMetaObject::invokeMethod(
        this,
        [this, marker, ms] {
            // The next connection to send the marker stalls at its following COMMIT; ms 0 stays
            // stalled until Stall(false).
            m_commitMarker = marker;
            m_commitStallMs = ms;
        },
        Qt::BlockingQueuedConnection);
}

void ServerProxy::GoOn()
{
    m_stalled = false;
    // Each pair is passed once, which flushes what piled up during the stall.
    for (Pair* pair : std::as_const(m_pairs))
        Pass(*pair);
}

void ServerProxy::Serve(QTcpSocket* client)
{
    auto* pair = new Pair;
    pair->client = client;
    pair->server = new QTcpSocket(this);
    // Both sockets are children of the proxy, so the destructor's qDeleteAll(children()) frees
    // them.
    client->setParent(this);
    m_pairs.append(pair);
    // Connecting goes on in the background; what the client sends meanwhile waits in its buffer
    // until the connected signal runs pass.
    pair->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    const auto pass = [this, pair] {
        // While stalled, signals move nothing; data stays in the socket buffers until GoOn.
        if (!m_stalled)
            Pass(*pair);
    };
    connect(client, &QTcpSocket::readyRead, this, pass);
    connect(pair->server, &QTcpSocket::readyRead, this, pass);
    connect(pair->server, &QTcpSocket::connected, this, pass);
    connect(client, &QTcpSocket::disconnected, this, [pair, pass] {
        pair->clientGone = true;
        pass();
    });
    connect(pair->server, &QTcpSocket::disconnected, this, [pair, pass] {
        pair->serverGone = true;
        pass();
    });
}

void ServerProxy::Pass(Pair& pair)
{
    const bool serverUp = pair.server->state() == QAbstractSocket::ConnectedState;
    // What waited out its delay goes first, in order.
    while (serverUp && !pair.delayed.isEmpty() && pair.delayed.constFirst().first <= m_clock.elapsed())
        pair.server->write(pair.delayed.takeFirst().second);
    if (serverUp && pair.client->bytesAvailable() > 0) {
        const QByteArray bytes = pair.client->readAll();
        // Counts a round trip only for the first send after an answer: two client sends with no
        // reply between count once.
        if (std::exchange(pair.answered, false))
            ++m_roundTrips;
        // Once anything waits, later bytes wait behind it even with no delay, which keeps their
        // order; each chunk gets its own timer to come back.
        if (const int delay = m_delayMs; delay > 0 || !pair.delayed.isEmpty()) {
            pair.delayed.append({m_clock.elapsed() + delay, bytes});
            QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, p = &pair] {
                if (!m_stalled)
                    Pass(*p);
            });
        } else {
            pair.server->write(bytes);
        }
        // A chunk that holds the gate only clears it; the marker is looked for in later chunks
        // only. The marker's chunk has already gone on before traffic stops.
        if (!m_stallGate.isEmpty() && bytes.contains(m_stallGate)) {
            m_stallGate.clear();
        } else if (m_stallGate.isEmpty() && !m_stallMarker.isEmpty() && bytes.contains(m_stallMarker)) {
            m_stallMarker.clear();
            m_stalled = true;
            return;
        }
        if (!m_commitMarker.isEmpty() && bytes.contains(m_commitMarker)) {
            m_commitMarker.clear();
            pair.commitStalls = true;
        }
        // COMMIT was already sent or queued; stalling holds back its answer and all further
        // traffic.
        if (pair.commitStalls && bytes.contains("COMMIT")) {
            pair.commitStalls = false;
            m_stalled = true;
            if (m_commitStallMs > 0)
                QTimer::singleShot(m_commitStallMs, this, &ServerProxy::GoOn);
            return;
        }
        // One-shot: the server gets kCommitWorkMs to work on the COMMIT, then both sockets are
        // aborted while its answers are thrown away.
        if (bytes.contains("COMMIT") && m_loseCommit.exchange(false)) {
            pair.answersLost = true;
            ++m_commitsLost;
            QTimer::singleShot(kCommitWorkMs, this, [&pair] {
                pair.server->abort();
                pair.client->abort();
            });
        }
    }
    // Answers after a lost COMMIT are read and dropped, never sent to the client.
    if (pair.answersLost)
        pair.server->readAll();
    else if (pair.client->state() == QAbstractSocket::ConnectedState && pair.server->bytesAvailable() > 0) {
        pair.client->write(pair.server->readAll());
        pair.answered = true;
    }
    // What one side closed, the other hears of once it has what came before.
    if (pair.clientGone && pair.delayed.isEmpty() && pair.server->state() == QAbstractSocket::ConnectedState)
        pair.server->disconnectFromHost();
    if (pair.serverGone && pair.client->state() == QAbstractSocket::ConnectedState)
        pair.client->disconnectFromHost();
}
