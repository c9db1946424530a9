#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// The station end of a loopback TCP link for the channel tests: either a
// connection accepted from a channel or one opened to it. It keeps every byte
// the channel wrote and writes replies in separate pieces.
class ChannelTcpPeer : public QObject
{
    Q_OBJECT

public:
    // Takes over an accepted or connecting socket.
    explicit ChannelTcpPeer(QTcpSocket* socket, QObject* parent = nullptr);
    // Connects to 127.0.0.1:port.
    explicit ChannelTcpPeer(quint16 port, QObject* parent = nullptr);

    QTcpSocket* Socket() const { return m_socket; }
    bool IsConnected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    bool WasClosed() const { return m_closed; }

    const QByteArray& Received() const { return m_received; }
    void ClearReceived() { m_received.clear(); }

    // Writes each piece on its own, `gapMs` apart, so they arrive in separate reads.
    void Write(const QList<QByteArray>& pieces, int gapMs = 40);
    void Write(const QByteArray& bytes) { Write(QList<QByteArray> {bytes}); }
    // Closes the connection as a peer that goes away properly.
    void Close();

    // A loopback port that nobody listens on right now.
    static quint16 FreePort();

private:
    void Attach();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_closed = false;
};
