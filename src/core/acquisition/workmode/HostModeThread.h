#pragma once

#include "core/acquisition/OneData.h"
#include "core/common/ProgramConfig.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

class QTcpServer;
class QTcpSocket;
class WorkModeFrame;

// The host side of the work modes: listens on the [WorkMode] port and sends
// every real-time record, as a relay frame, to every connected client. It runs
// on the GUI thread's event loop. Clients have nothing to say; what they send
// is dropped, and only tells that they are still there.
//
// The relay port has no login. Who may connect is limited at start by
// [WorkMode] bind (the local address listened on), allow (the addresses and
// networks served) and maxperaddress; when every place is taken, a newcomer
// takes the place of the client that has been quiet longest, once that one
// has said nothing for a minute, so idle connections cannot shut genuine
// clients out for good.
class HostModeThread : public QObject
{
    Q_OBJECT

public:
    // One accepted connection. Entries are never removed: one whose client went
    // away is marked inactive and taken by the next accepted connection.
    struct tagClientSocketPrm
    {
        QTcpSocket* socket = nullptr;
        quint8 active = 0;
        QHostAddress peer;      // the client's address
        qint64 lastReadMs = 0;  // when it was accepted or last sent bytes, on the host's clock
    };

    // How long a client must have said nothing before a newcomer may take its place.
    static constexpr int kDefaultIdleMs = 60 * 1000;

    // Unsent bytes a client may hold before it counts as gone.
    static constexpr qint64 kDefaultUnsentCap = 1024 * 1024;

    // Start reads the limits of the folder's config.ini [WorkMode].
    HostModeThread(WorkModeFrame& frame, const ProgramFolder& folder, QObject* parent = nullptr);
    ~HostModeThread() override;

    // Listens on [WorkMode] bind (every local IPv4 address when empty); says
    // how it went in the status of station 1 and a message box. True while
    // listening (also when it already was). maxclients, maxperaddress and
    // allow are read here too.
    bool Start(int port);
    // Closes the listening socket, as a changed port asks: listening ends with
    // the prompt to start server mode again. Connected clients keep receiving.
    void Stop();
    bool IsRunning() const { return m_bHostRunning; }
    // The port being listened on, 0 when not listening.
    quint16 ListeningPort() const;

    // Takes an accepted connection into the first inactive entry, or a new one.
    void AddClientSocket(QTcpSocket* socket);
    // Whether [WorkMode] allow lets `peer` in.
    bool IsAllowed(const QHostAddress& peer) const;
    // Only in host mode: queues the text to every active client; a client whose
    // connection is gone or that holds more than the unsent cap is marked
    // inactive and its connection closed.
    void SendToClients(const QByteArray& text);
    // Builds the record's relay frame and sends it; a record whose date cannot
    // be converted sends nothing.
    void ForwardRecordFrame(const COneData& record, int FacIndex);

    const QList<tagClientSocketPrm>& Clients() const { return m_clients; }
    int ActiveClients() const;
    int MaxClients() const { return m_maxClients; }
    int MaxPerAddress() const { return m_maxPerAddress; }
    QHostAddress ListeningAddress() const;
    // Connections closed at once: not allowed, too many from one address, or
    // every place taken by a client that spoke within the idle time.
    int RefusedClients() const { return m_refused; }
    // Quiet clients dropped to make room for a newcomer.
    int DroppedIdleClients() const { return m_droppedIdle; }
    void SetUnsentCap(qint64 bytes) { m_unsentCap = bytes; }
    void SetIdleMs(int ms) { m_idleMs = ms; }

private:
    void OnNewConnection();
    // Why `peer` is not served, or null when it may be (after a quiet client
    // made room when the table is full).
    const char* Admit(const QHostAddress& peer);
    int ClientsFrom(const QHostAddress& peer) const;
    void EndListening(const QString& reason);
    void MarkInactive(QTcpSocket* socket);
    void ClientSpoke(QTcpSocket* socket);
    // Reads [WorkMode] allow. An entry that is no address or network is left
    // out (and logged); a list of nothing but such entries lets nobody in.
    void ReadAllowList(const QString& text);

    WorkModeFrame& m_frame;
    const ProgramFolder m_folder;
    QTcpServer* m_server;
    QList<tagClientSocketPrm> m_clients;
    qint64 m_unsentCap = kDefaultUnsentCap;
    int m_maxClients = ProgramConfig::kDefaultWorkModeMaxClients;
    int m_maxPerAddress = ProgramConfig::kDefaultWorkModeMaxPerAddress;
    bool m_allowAll = true;
    QList<QPair<QHostAddress, int>> m_allow;
    QElapsedTimer m_clock;
    int m_idleMs = kDefaultIdleMs;
    int m_refused = 0;
    int m_droppedIdle = 0;
    bool m_bHostRunning = false;
};
