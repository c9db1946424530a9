/*
 * Keeps one outgoing TCP connection to a station open for as long as the channel runs.
 * StartConnectThread arms a zero-delay single-shot timer whose Connect builds a fresh socket,
 * wires its signals and calls connectToHost, while a second timer bounds the attempt when a
 * time-out is set. m_link moves Down, Connecting, Up; a time-out, a socket error or a disconnect
 * goes through LinkDown, which drops the socket, rearms the connect timer with the reconnect delay
 * and reports. Received bytes feed the shared command cycle, and WriteFrame refuses unless the
 * link is Up.
 */
#include "core/acquisition/channels/CommTcpClientDlg.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/channels/ChannelLog.h"
#include "core/acquisition/channels/ChannelStatus.h"
#include "core/acquisition/channels/ChannelText.h"
#include "core/acquisition/CommReceiver.h"
#include "core/common/CommonHelpers.h"

#include <QTcpSocket>

#include <algorithm>
#include <cerrno>

CCommTcpClientDlg::CCommTcpClientDlg(CommReceiver* owner, QObject* parent)
    : TcpChannel(owner, parent)
{
    m_connect.setSingleShot(true);
    m_connectTimeout.setSingleShot(true);
    connect(&m_connect, &QTimer::timeout, this, &CCommTcpClientDlg::Connect);
    connect(&m_connectTimeout, &QTimer::timeout, this, &CCommTcpClientDlg::OnConnectTimeout);
}

CCommTcpClientDlg::~CCommTcpClientDlg()
{
    DropSocket();
}

void CCommTcpClientDlg::SetParams(int tcpPort, const QString& ipAddress, int timeoutMs)
{
    m_tcpPort = tcpPort;
    m_ipAddress = ipAddress;
    m_timeoutMs = timeoutMs;
    // LinkName reads the address and port, so it must be called after both are stored.
    m_cycle.SetLinkName(LinkName(), lcTcp);
}

QString CCommTcpClientDlg::LinkName() const
{
    return QStringLiteral("tcp-client ") + m_ipAddress + u':' + PortText();
}

void CCommTcpClientDlg::Report(const QString& text, int code) const
{
    if (m_owner)
        m_owner->OnTcpClientStatus(text, code);
}

bool CCommTcpClientDlg::StartConnectThread()
{
    m_cycle.ClearReceived();
    // Only one socket exists at a time; an earlier one is dropped before the attempt is scheduled.
    DropSocket();
    m_connectRunning = true;
    // A delay of 0 runs Connect from the event loop after this call returns.
    m_connect.start(0);
    return true;
}

void CCommTcpClientDlg::Connect()
{
    if (!m_connectRunning)
        return;
    // Resets m_link to Down and stops a running time-out before the new attempt.
    DropSocket();
    m_link = Link::Connecting;
    Report(ChannelText(AcquisitionIds::kStrTcpClientConnecting, {PortText(), m_ipAddress}), ChannelStatus::TcpInfo);
    // Report calls into the owner, which may call Stop from inside; checking again keeps a stopped
    // channel from creating a socket.
    if (!m_connectRunning)
        return;
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(CommandCycle::kReadBufferBytes);
    connect(m_socket, &QTcpSocket::connected, this, &CCommTcpClientDlg::OnConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &CCommTcpClientDlg::OnReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CCommTcpClientDlg::OnError);
    connect(m_socket, &QTcpSocket::disconnected, this, &CCommTcpClientDlg::OnDisconnected);
    // A station without a time-out waits as long as the system lets it.
    if (m_timeoutMs > 0)
        m_connectTimeout.start(m_timeoutMs);
    m_socket->connectToHost(m_ipAddress, quint16(m_tcpPort));
}

void CCommTcpClientDlg::OnConnectTimeout()
{
    // A timer firing after the link came up or was dropped is stale and ignored.
    if (m_link != Link::Connecting)
        return;
    qCInfo(lcTcp).noquote() << LinkName() << "connection attempt timed out after" << m_timeoutMs << "ms";
    LinkDown(ChannelText(AcquisitionIds::kStrTcpClientConnectFailed, {PortText(), m_ipAddress, SystemErrorText(ETIMEDOUT)}), ChannelStatus::TcpFailure);
}

void CCommTcpClientDlg::OnConnected()
{
    m_connectTimeout.stop();
    m_link = Link::Up;
    qCDebug(lcTcp).noquote() << LinkName() << "connected";
    Report(ChannelText(AcquisitionIds::kStrTcpClientConnected, {PortText(), m_ipAddress}), ChannelStatus::TcpConnected);
}

void CCommTcpClientDlg::OnReadyRead()
{
    // Bytes that no command awaits (heartbeats among them) are dropped.
    const QByteArray bytes = m_socket->readAll();
    ChannelLog::Raw("rx", LinkName(), bytes);
    m_cycle.Receive(bytes);
}

void CCommTcpClientDlg::OnError(QAbstractSocket::SocketError error)
{
    // Errors while Down are ignored; while Connecting they count as a failed attempt, and while Up
    // a remote close is a lost link and anything else a data error.
    if (m_link == Link::Connecting)
        LinkDown(ChannelText(AcquisitionIds::kStrTcpClientConnectFailed, {PortText(), m_ipAddress, m_socket->errorString()}), ChannelStatus::TcpFailure);
    else if (m_link == Link::Up && error == QAbstractSocket::RemoteHostClosedError)
        LinkDown(ChannelText(AcquisitionIds::kStrTcpClientLinkLost, {PortText(), m_ipAddress}), ChannelStatus::TcpDisconnected);
    else if (m_link == Link::Up)
        LinkDown(ChannelText(AcquisitionIds::kStrTcpClientDataError, {PortText(), m_ipAddress, m_socket->errorString()}),
                 ChannelStatus::TcpDisconnected);
}

void CCommTcpClientDlg::OnDisconnected()
{
    if (m_link == Link::Up)
        LinkDown(ChannelText(AcquisitionIds::kStrTcpClientLinkLost, {PortText(), m_ipAddress}), ChannelStatus::TcpDisconnected);
}

void CCommTcpClientDlg::LinkDown(const QString& text, int code)
{
    qCDebug(lcTcp).noquote() << LinkName() << "link down:" << text;
    DropSocket();
    // Connect rechecks m_connectRunning, so this retry does nothing once Stop has run.
    m_connect.start(m_timings.reconnectMs);
    // Reported last, so a Stop called from inside the report also cancels the reconnect timer
    // armed just above.
    Report(text, code);
}

void CCommTcpClientDlg::DropSocket()
{
    m_connectTimeout.stop();
    m_link = Link::Down;
    if (!m_socket)
        return;
    // Disconnecting first keeps abort from re-entering the handlers, so one failure is reported
    // once; deleteLater allows this to run inside one of the socket's own slots.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

bool CCommTcpClientDlg::Stop()
{
    m_connect.stop();
    DropSocket();
    m_cycle.Stop();
    // The flag makes the status report happen once; a second Stop reports nothing.
    if (m_connectRunning) {
        m_connectRunning = false;
        Report(ChannelText(AcquisitionIds::kStrTcpClientDisconnected, {PortText(), m_ipAddress}), ChannelStatus::TcpDisconnected);
    }
    return true;
}

QString CCommTcpClientDlg::WriteFrame(const QByteArray& frame)
{
    if (m_link != Link::Up)
        return NotConnectedText();
    ChannelLog::Raw("tx", LinkName(), frame);
    // A short or failed write (-1) returns the socket's error text; an empty string means success.
    if (m_socket->write(frame) != frame.size())
        return m_socket->errorString();
    return QString();
}

QString CCommTcpClientDlg::SendFailedText(const QString& error) const
{
    return ChannelText(AcquisitionIds::kStrTcpClientSendFailed, {PortText(), m_ipAddress, error});
}
