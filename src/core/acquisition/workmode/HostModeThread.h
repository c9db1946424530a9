#pragma once

#include "core/acquisition/OneData.h"
#include "core/common/ProgramConfig.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class WorkModeFrame;

// The host side of the work modes: listens on the [WorkMode] port and sends
// every real-time record, as a relay frame, to every connected client. It runs
// on the GUI thread's event loop; the host never reads from its clients.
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
    };

    // Unsent bytes a client may hold before it counts as gone.
    static constexpr qint64 kDefaultUnsentCap = 1024 * 1024;

    explicit HostModeThread(WorkModeFrame& frame, QObject* parent = nullptr);
    ~HostModeThread() override;

    // Listens on every local IPv4 address; says how it went in the status of
    // station 1 and a message box. True while listening (also when it already was).
    // The number of clients served at once is read from [WorkMode] maxclients here.
    bool Start(int port);
    // Closes the listening socket, as a changed port asks: listening ends with
    // the prompt to start server mode again. Connected clients keep receiving.
    void Stop();
    bool IsRunning() const { return m_bHostRunning; }
    // The port being listened on, 0 when not listening.
    quint16 ListeningPort() const;

    // Takes an accepted connection into the first inactive entry, or a new one.
    void AddClientSocket(QTcpSocket* socket);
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
    // Connections closed at once because the host served its most clients.
    int RefusedClients() const { return m_refused; }
    void SetUnsentCap(qint64 bytes) { m_unsentCap = bytes; }

private:
    void OnNewConnection();
    void EndListening(const QString& reason);
    void MarkInactive(QTcpSocket* socket);

    WorkModeFrame& m_frame;
    QTcpServer* m_server;
    QList<tagClientSocketPrm> m_clients;
    qint64 m_unsentCap = kDefaultUnsentCap;
    int m_maxClients = ProgramConfig::kDefaultWorkModeMaxClients;
    int m_refused = 0;
    bool m_bHostRunning = false;
};
