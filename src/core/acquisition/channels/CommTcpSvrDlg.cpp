#include "core/acquisition/channels/CommTcpSvrDlg.h"

#include "core/acquisition/channels/ChannelStatus.h"
#include "core/acquisition/channels/ChannelText.h"
#include "core/acquisition/CommReceiver.h"
#include "core/common/ModbusCrc.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr int kListenBacklog = 5;
constexpr int kMaxRereads = 3;

QByteArray MakeRereadFrame()
{
    QByteArray frame = QByteArray::fromHex("00030038");
    AppendModbusCrc(frame);
    return frame;
}
} // namespace

const QByteArray& CCommTcpSvrDlg::RereadFrame()
{
    static const QByteArray frame = MakeRereadFrame();
    return frame;
}

CCommTcpSvrDlg::CCommTcpSvrDlg(CommReceiver* owner, QObject* parent)
    : TcpChannel(owner, parent)
{
    m_listen.setSingleShot(true);
    m_rereadWait.setSingleShot(true);
    connect(&m_listen, &QTimer::timeout, this, &CCommTcpSvrDlg::Listen);
    connect(&m_reread, &QTimer::timeout, this, &CCommTcpSvrDlg::OnRereadTick);
    connect(&m_rereadWait, &QTimer::timeout, this, &CCommTcpSvrDlg::OnRereadWaitOver);
}

CCommTcpSvrDlg::~CCommTcpSvrDlg()
{
    DropConnection();
}

void CCommTcpSvrDlg::SetParams(int tcpPort, int timeoutMs)
{
    m_tcpPort = tcpPort;
    m_timeoutMs = timeoutMs;
}

void CCommTcpSvrDlg::Report(const QString& text, int code) const
{
    if (m_owner)
        m_owner->OnTcpServerStatus(text, code);
}

bool CCommTcpSvrDlg::IsListening() const
{
    return m_server && m_server->isListening();
}

bool CCommTcpSvrDlg::StartAcceptThread()
{
    m_cycle.ClearReceived();
    m_acceptRunning = true;
    m_listen.start(0);
    return true;
}

void CCommTcpSvrDlg::Listen()
{
    if (!m_acceptRunning)
        return;
    if (!m_server) {
        m_server = new QTcpServer(this);
        m_server->setListenBacklogSize(kListenBacklog);
        connect(m_server, &QTcpServer::newConnection, this, &CCommTcpSvrDlg::OnNewConnection);
    }
    // A start without a stop before it starts afresh.
    DropConnection();
    m_server->close();
    if (!m_server->listen(QHostAddress::AnyIPv4, quint16(m_tcpPort))) {
        m_acceptRunning = false;
        Report(ChannelText(428, {m_server->errorString()}), ChannelStatus::TcpFailure);
        return;
    }
    Report(ChannelText(430, {PortText()}), ChannelStatus::TcpInfo);
}

bool CCommTcpSvrDlg::HasKeepAlive() const
{
    return m_connection && m_connection->socketOption(QAbstractSocket::KeepAliveOption).toInt() != 0;
}

QString CCommTcpSvrDlg::PeerText() const
{
    return m_connection ? m_connection->peerAddress().toString() : QString();
}

void CCommTcpSvrDlg::OnNewConnection()
{
    while (QTcpSocket* next = m_server->nextPendingConnection()) {
        // The unit only connects again when it lost its link, so the old
        // connection is dead even when the host has not noticed yet.
        const bool replacing = m_connection != nullptr;
        const QString oldPeer = PeerText();
        DropConnection();

        m_connection = next;
        m_connection->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        connect(m_connection, &QTcpSocket::readyRead, this, &CCommTcpSvrDlg::OnReadyRead);
        connect(m_connection, &QTcpSocket::errorOccurred, this, &CCommTcpSvrDlg::OnError);
        connect(m_connection, &QTcpSocket::disconnected, this, &CCommTcpSvrDlg::OnDisconnected);

        if (replacing)
            Report(ChannelText(433, {PortText(), oldPeer}), ChannelStatus::TcpDisconnected);
        if (!m_acceptRunning)
            return;
        Report(ChannelText(432, {PortText(), PeerText()}), ChannelStatus::TcpConnected);
        if (!m_acceptRunning)
            return;
    }
}

void CCommTcpSvrDlg::OnReadyRead()
{
    const QByteArray bytes = m_connection->readAll();
    if (m_cycle.Receive(bytes))
        return;
    // A late answer to a timed-out history request or to a re-read of it.
    if (!m_rereadState || !m_historyPending || m_saved.type != CmdType::History)
        return;
    QByteArray data = bytes;
    m_cycle.Heartbeat().RemoveAll(data);
    if (!data.isEmpty() && m_cycle.Resume(m_saved, m_timeoutMs))
        m_cycle.Receive(bytes);
}

void CCommTcpSvrDlg::OnError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        ConnectionEnded(ChannelText(433, {PortText(), PeerText()}));
    else
        ConnectionEnded(ChannelText(434, {PortText(), PeerText(), m_connection->errorString()}));
}

void CCommTcpSvrDlg::OnDisconnected()
{
    ConnectionEnded(ChannelText(433, {PortText(), PeerText()}));
}

void CCommTcpSvrDlg::ConnectionEnded(const QString& text)
{
    DropConnection();
    Report(text, ChannelStatus::TcpDisconnected);
    if (m_acceptRunning && IsListening())
        Report(ChannelText(430, {PortText()}), ChannelStatus::TcpInfo);
}

void CCommTcpSvrDlg::DropConnection()
{
    if (!m_connection)
        return;
    m_connection->disconnect(this);
    m_connection->abort();
    m_connection->deleteLater();
    m_connection = nullptr;
}

bool CCommTcpSvrDlg::Stop()
{
    m_listen.stop();
    DropConnection();
    if (m_server)
        m_server->close();
    StopRereading();
    m_cycle.Stop();
    if (m_acceptRunning) {
        m_acceptRunning = false;
        Report(ChannelText(424), ChannelStatus::TcpDisconnected);
    }
    return true;
}

bool CCommTcpSvrDlg::SendCommand(const QString& caption, const QByteArray& frame, int expectedLength,
                                 int type, QObject* requester, QObject* channel)
{
    m_historyPending = type == CmdType::History;
    return TcpChannel::SendCommand(caption, frame, expectedLength, type, requester, channel);
}

QString CCommTcpSvrDlg::WriteFrame(const QByteArray& frame)
{
    if (!m_connection)
        return NotConnectedText();
    if (m_connection->write(frame) != frame.size())
        return m_connection->errorString();
    return QString();
}

QString CCommTcpSvrDlg::SendFailedText(const QString& error) const
{
    return ChannelText(425, {error});
}

void CCommTcpSvrDlg::WriteCommand(const CCmdHeaderData& command)
{
    m_saved = command;
    TcpChannel::WriteCommand(command);
}

void CCommTcpSvrDlg::ReplyTimedOut(const CCmdHeaderData& command)
{
    TcpChannel::ReplyTimedOut(command);
    if (!m_historyPending || !m_cycle.IsRunning())
        return;
    // The caption is that of the command in flight now, if any.
    Report(ChannelText(420, {m_cycle.Current().caption}), ChannelStatus::TcpTimeout);
    m_reread.start(m_timings.rereadPeriodMs);
}

void CCommTcpSvrDlg::ReplyCompleted(const CCmdHeaderData& command)
{
    Q_UNUSED(command);
    StopRereading();
}

void CCommTcpSvrDlg::StopRereading()
{
    m_reread.stop();
    m_rereadWait.stop();
    m_rereadCount = 1;
    m_rereadState = false;
}

void CCommTcpSvrDlg::OnRereadTick()
{
    // The answer to the previous re-read is overdue by now, whichever timer
    // the event loop serves first.
    if (m_rereadWait.isActive()) {
        OnRereadWaitOver();
        if (!m_reread.isActive())
            return;  // stopped from inside the report
    }
    if (m_rereadCount > kMaxRereads) {
        m_reread.stop();
        m_rereadCount = 1;
        return;
    }
    // Written past the queue, whether or not a command is in flight; one
    // thread writes whole buffers, so it never splits another command's bytes.
    if (m_connection)
        m_connection->write(RereadFrame());
    const int count = m_rereadCount++;
    m_rereadState = true;
    m_rereadWait.start(m_timings.rereadWaitMs);
    Report(ChannelText(421, {m_cycle.Current().caption, QString::number(count)}), ChannelStatus::TcpTimeout);
}

void CCommTcpSvrDlg::OnRereadWaitOver()
{
    m_rereadWait.stop();
    m_rereadState = false;
    Report(ChannelText(422, {m_cycle.Current().caption}), ChannelStatus::TcpTimeout);
}
