#pragma once

#include "SimLink.h"

#include <QHostAddress>
#include <QPointer>

class QTcpSocket;

// A TCP connection to the host: either one the host opened to a simulated
// station's port (accepted by StationSimulator), or one the station opens to
// the host's port, as a data unit does, reconnecting after a loss.
class SimSocketLink : public SimLink
{
    Q_OBJECT

public:
    // Serves an accepted connection; takes the socket.
    explicit SimSocketLink(QTcpSocket* socket, QObject* parent = nullptr);
    // Connects to the host; after a loss or a refused attempt tries again after
    // reconnectMs (never when negative).
    SimSocketLink(const QHostAddress& host, quint16 port, int reconnectMs, QObject* parent = nullptr);

    bool IsConnected() const;
    // Connections made so far (outgoing links).
    int Connections() const { return m_connections; }

signals:
    void connected();
    void disconnected();

protected:
    void WriteBytes(const QByteArray& bytes) override;
    void DropLink() override;

private:
    void Attach(QTcpSocket* socket);
    void Connect();
    void OnDisconnected();

    QPointer<QTcpSocket> m_socket;
    QHostAddress m_host;
    quint16 m_port = 0;
    int m_reconnectMs = -1;
    bool m_outgoing = false;
    int m_connections = 0;
};
