/*
 * Runs the link over a QTcpSocket, either an accepted one or one it dials itself. Incoming data
 * goes straight to Receive. Every path that loses the connection ends in OnDisconnected, which
 * clears the stream and discards the socket; for dialled links with a non-negative delay it also
 * schedules a fresh Connect with a new socket.
 */
#include "SimSocketLink.h"

#include <QTcpSocket>
#include <QTimer>

SimSocketLink::SimSocketLink(QTcpSocket* socket, QObject* parent)
    : SimLink(parent)
{
    Attach(socket);
}

SimSocketLink::SimSocketLink(const QHostAddress& host, quint16 port, int reconnectMs, QObject* parent)
    : SimLink(parent)
    , m_host(host)
    , m_port(port)
    , m_reconnectMs(reconnectMs)
    , m_outgoing(true)
{
    Connect();
}

bool SimSocketLink::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void SimSocketLink::Attach(QTcpSocket* socket)
{
    m_socket = socket;
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Receive(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, &SimSocketLink::OnDisconnected);
}

void SimSocketLink::Connect()
{
    auto* socket = new QTcpSocket(this);
    Attach(socket);
    connect(socket, &QTcpSocket::connected, this, [this] {
        ++m_connections;
        emit connected();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // A refused or failed attempt never reaches "disconnected".
        if (socket->state() != QAbstractSocket::ConnectedState && m_socket == socket)
            OnDisconnected();
    });
    socket->connectToHost(m_host, m_port);
}

void SimSocketLink::OnDisconnected()
{
    // Returning on null makes repeated calls harmless, as when DropLink's abort has already run
    // this through the disconnected signal.
    QTcpSocket* socket = m_socket;
    if (!socket)
        return;
    m_socket = nullptr;
    ResetStream();
    // Cutting the old socket's signals and deferring its deletion keeps late signals away and lets
    // this run from inside that socket's own handler.
    socket->disconnect(this);
    socket->deleteLater();
    emit disconnected();
    if (m_outgoing && m_reconnectMs >= 0)
        QTimer::singleShot(m_reconnectMs, this, &SimSocketLink::Connect);
}

void SimSocketLink::WriteBytes(const QByteArray& bytes)
{
    if (IsConnected())
        m_socket->write(bytes);
}

void SimSocketLink::DropLink()
{
    if (m_socket)
        m_socket->abort(); // aborting emits disconnected while connected
    if (m_socket)
        OnDisconnected();
}
