/*
 * Wraps one loopback socket on the test side and gathers every byte it reads into m_received. The
 * socket constructor adopts a socket made elsewhere, and the port constructor makes one and starts
 * connecting. Both hook readyRead and disconnected through Attach.
 */
#include "ChannelTcpPeer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

ChannelTcpPeer::ChannelTcpPeer(QTcpSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    Attach();
    // Bytes that came before the readyRead connection existed would raise no further signal, so
    // they are drained once here.
    m_received += m_socket->readAll();
}

ChannelTcpPeer::ChannelTcpPeer(quint16 port, QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    // Attach comes before connectToHost, so no signal from the connection can be missed.
    Attach();
    m_socket->connectToHost(QHostAddress::LocalHost, port);
}

void ChannelTcpPeer::Attach()
{
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_received += m_socket->readAll(); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
}

void ChannelTcpPeer::Write(const QList<QByteArray>& pieces, int gapMs)
{
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // There is no wait before the first piece, and qWait keeps the event loop running between
        // pieces.
        if (i > 0)
            QTest::qWait(gapMs);
        m_socket->write(pieces[i]);
        m_socket->flush();
    }
}

void ChannelTcpPeer::Close()
{
    m_socket->disconnectFromHost();
}

quint16 ChannelTcpPeer::FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe closes when it leaves scope, so the port is free when returned, but nothing
    // reserves it.
    return probe.serverPort();
}
