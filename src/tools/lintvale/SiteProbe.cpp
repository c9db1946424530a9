/*
 * Checks one address and port without blocking. Each check owns a fresh socket, sends the shared
 * probe request when it connects, and ends exactly once through Finish. That happens on the
 * complete reply head, on a socket error, or when the single-shot timer fires. Drop detaches and
 * discards the socket, so a dropped check never reports.
 */
#include "tools/lintvale/SiteProbe.h"

#include "tools/lintvale/SiteHost.h"

#include <QTcpSocket>
#include <QTimer>

SiteProbe::SiteProbe(QObject* parent)
    : QObject(parent)
    , m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    // A timeout after connecting means a silent or slow listener, which is another server. A
    // timeout before connecting means nothing answered.
    connect(m_timeout, &QTimer::timeout, this, [this] { Finish(m_connected ? Answer::Other : Answer::Nothing); });
}

void SiteProbe::Check(const QString& address, quint16 port, int timeoutMs)
{
    // Drop also stops the timer, so an earlier check cannot report into this one.
    Drop();
    m_reply.clear();
    m_connected = false;
    auto* socket = new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        m_connected = true;
        socket->write(SiteProbeRequest());
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        m_reply += socket->readAll();
        if (m_reply.contains("\r\n\r\n"))
            Finish(IsSiteReply(m_reply) ? Answer::Ours : Answer::Other);
    });
    // A server that closes the connection is judged by whatever part of its reply has arrived.
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        Finish(m_connected ? (IsSiteReply(m_reply) ? Answer::Ours : Answer::Other) : Answer::Nothing);
    });
    // The timer starts before connecting, so it bounds the connect and the reply together.
    m_timeout->start(timeoutMs);
    socket->connectToHost(address, port);
}

void SiteProbe::Cancel()
{
    Drop();
}

void SiteProbe::Drop()
{
    m_timeout->stop();
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    // Signals are cut before abort(), so the error that abort raises cannot re-enter Finish.
    // deleteLater() is used because Drop may run inside one of this socket's own signal handlers.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SiteProbe::Finish(Answer answer)
{
    // Only the first of timeout, reply and error reports. Later ones find m_socket already null.
    if (!m_socket)
        return;
    // Dropping before the emit lets a slot connected to checked() start a new Check.
    Drop();
    emit checked(answer);
}
