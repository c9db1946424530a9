/*
 * Listens on a port and serves one station connection, holding any later connection aside as a
 * newcomer. StartAcceptThread runs Listen from the event loop; OnNewConnection adopts the first
 * socket and hands later ones to TakeNewcomer, which starts the challenge timer and, when no
 * command is in flight, sends the probe through the command cycle. Bytes from the served link call
 * LinkProved and close the newcomer; challenge expiry, a reply time-out or the served link ending
 * calls Promote, which swaps the newcomer in and writes the pending command again. A timed-out
 * history request starts a repeating re-read timer, and a late answer is fed back by resuming the
 * saved command.
 */
#include "core/acquisition/channels/CommTcpSvrDlg.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/channels/ChannelLog.h"
#include "core/acquisition/channels/ChannelStatus.h"
#include "core/acquisition/channels/ChannelText.h"
#include "core/acquisition/CommReceiver.h"
#include "core/common/ModbusCrc.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace {
// Backlog size of not-yet-accepted connections given to the server before listening.
constexpr int kListenBacklog = 5;
// m_rereadCount starts at 1, so ticks with counts 1, 2 and 3 write a re-read, and the tick that
// finds 4 stops the timer.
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
    // A function-local static, built once on the first call and shared afterwards.
    static const QByteArray frame = MakeRereadFrame();
    return frame;
}

CCommTcpSvrDlg::CCommTcpSvrDlg(CommReceiver* owner, QObject* parent)
    : TcpChannel(owner, parent)
{
    m_listen.setSingleShot(true);
    m_rereadWait.setSingleShot(true);
    m_challenge.setSingleShot(true);
    // Starts from the default timings; SetTimings updates the interval later.
    m_newcomerLog.SetIntervalMs(m_timings.newcomerLogMs);
    // Expiry promotes the newcomer: staying silent through the whole time-out is what fails the
    // served link.
    connect(&m_challenge, &QTimer::timeout, this, [this] {
        qCInfo(lcTcp).noquote() << LinkName() << "served link" << PeerText()
                                << "did not prove itself in time; the newcomer takes over";
        Promote();
    });
    connect(&m_listen, &QTimer::timeout, this, &CCommTcpSvrDlg::Listen);
    connect(&m_reread, &QTimer::timeout, this, &CCommTcpSvrDlg::OnRereadTick);
    connect(&m_rereadWait, &QTimer::timeout, this, &CCommTcpSvrDlg::OnRereadWaitOver);
}

CCommTcpSvrDlg::~CCommTcpSvrDlg()
{
    DropNewcomer();
    DropConnection();
}

void CCommTcpSvrDlg::SetParams(int tcpPort, int timeoutMs)
{
    m_tcpPort = tcpPort;
    m_timeoutMs = timeoutMs;
    m_cycle.SetLinkName(LinkName(), lcTcp);
    m_newcomerLog.SetLinkName(LinkName());
}

void CCommTcpSvrDlg::SetProbe(const QByteArray& frame, int expectedLength)
{
    m_probeFrame = frame;
    m_probeLength = expectedLength;
}

void CCommTcpSvrDlg::SetTimings(const ChannelTimings& timings)
{
    // The newcomer log keeps its own copy of the interval, so it is updated alongside the base
    // timings.
    TcpChannel::SetTimings(timings);
    m_newcomerLog.SetIntervalMs(timings.newcomerLogMs);
}

QString CCommTcpSvrDlg::LinkName() const
{
    return QStringLiteral("tcp-server :") + PortText();
}

void CCommTcpSvrDlg::Report(const QString& text, int code) const
{
    if (m_owner)
        m_owner->OnTcpServerStatus(text, code);
}

bool CCommTcpSvrDlg::IsListening() const
{
    // False before the first Listen, while no server exists.
    return m_server && m_server->isListening();
}

bool CCommTcpSvrDlg::StartAcceptThread()
{
    m_cycle.ClearReceived();
    // m_acceptRunning gates Listen; Stop clears it, so a pending Listen does nothing afterwards.
    m_acceptRunning = true;
    m_listen.start(0);
    return true;
}

void CCommTcpSvrDlg::Listen()
{
    if (!m_acceptRunning)
        return;
    // The server is created once and reused on every later start.
    if (!m_server) {
        m_server = new QTcpServer(this);
        m_server->setListenBacklogSize(kListenBacklog);
        connect(m_server, &QTcpServer::newConnection, this, &CCommTcpSvrDlg::OnNewConnection);
    }
    // A start without a stop before it starts afresh.
    DropNewcomer();
    DropConnection();
    m_probing = false;
    // The server is closed first, so a restart binds from a closed state.
    m_server->close();
    if (!m_server->listen(QHostAddress::AnyIPv4, quint16(m_tcpPort))) {
        // A bind failure ends the run with no retry; listening again needs another
        // StartAcceptThread.
        m_acceptRunning = false;
        Report(ChannelText(AcquisitionIds::kStrTcpServerBindFailed, {m_server->errorString()}), ChannelStatus::TcpFailure);
        return;
    }
    Report(ChannelText(AcquisitionIds::kStrTcpServerWaiting, {PortText()}), ChannelStatus::TcpInfo);
}

bool CCommTcpSvrDlg::HasKeepAlive() const
{
    // Read back from the socket; false when nothing is served.
    return m_connection && m_connection->socketOption(QAbstractSocket::KeepAliveOption).toInt() != 0;
}

qint64 CCommTcpSvrDlg::ReadBufferSize() const
{
    return m_connection ? m_connection->readBufferSize() : 0;
}

QString CCommTcpSvrDlg::PeerText(const QTcpSocket* socket)
{
    return socket ? socket->peerAddress().toString() : QString();
}

void CCommTcpSvrDlg::OnNewConnection()
{
    // Drains every pending connection: the first becomes the served link when none exists, and
    // each later one goes to the newcomer slot, replacing the one before it.
    while (QTcpSocket* next = m_server->nextPendingConnection()) {
        if (m_connection) {
            TakeNewcomer(next);
            continue;
        }
        Adopt(next);
        Report(ChannelText(AcquisitionIds::kStrTcpServerConnected, {PortText(), PeerText()}), ChannelStatus::TcpConnected);
        // The owner may stop the channel from inside the report; the remaining pending connections
        // are then left unserved.
        if (!m_acceptRunning)
            return;
    }
}

void CCommTcpSvrDlg::Adopt(QTcpSocket* socket)
{
    m_connection = socket;
    // Keep-alive lets the system notice a peer that died without closing.
    m_connection->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_connection->setReadBufferSize(CommandCycle::kReadBufferBytes);
    connect(m_connection, &QTcpSocket::readyRead, this, &CCommTcpSvrDlg::OnReadyRead);
    connect(m_connection, &QTcpSocket::errorOccurred, this, &CCommTcpSvrDlg::OnError);
    connect(m_connection, &QTcpSocket::disconnected, this, &CCommTcpSvrDlg::OnDisconnected);
    qCDebug(lcTcp).noquote() << LinkName() << "serving" << PeerText();
}

void CCommTcpSvrDlg::TakeNewcomer(QTcpSocket* socket)
{
    // One newcomer waits at a time; a later one is likelier the unit's latest attempt.
    if (m_candidate)
        qCDebug(lcTcp).noquote() << LinkName() << "newcomer" << PeerText(m_candidate) << "replaced by a later one";
    // CloseNewcomer leaves the challenge timer running, so a replacement newcomer does not restart
    // the clock.
    CloseNewcomer();
    m_candidate = socket;
    m_candidate->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_candidate->setReadBufferSize(CommandCycle::kReadBufferBytes);
    connect(m_candidate, &QTcpSocket::readyRead, this, &CCommTcpSvrDlg::OnNewcomerReadyRead);
    // A failing newcomer is dropped together with its challenge.
    connect(m_candidate, &QTcpSocket::errorOccurred, this, [this] {
        qCDebug(lcTcp).noquote() << LinkName() << "newcomer left:" << m_candidate->errorString();
        DropNewcomer();
    });
    // Records the newcomer's address next to the served peer's.
    m_newcomerLog.Note(PeerText(m_candidate), PeerText());
    // One challenge runs at a time; later newcomers fall under the one already running.
    if (!m_challenge.isActive())
        StartChallenge();
}

void CCommTcpSvrDlg::StartChallenge()
{
    // A negative time-out is clamped to 0, so the challenge expires on the next event-loop turn.
    m_challenge.start(std::max(0, m_timeoutMs));
    // A command in flight is the proof asked for; otherwise the probe goes out
    // now. Its answer is a reading of the station like any other.
    if (m_cycle.IsBusy() || m_probeFrame.isEmpty() || m_probeLength < 1)
        return;
    // The owner becomes the command's channel, so the cycle delivers the probe's answer to its
    // OnCommReply like any real-time reply.
    const CCmdHeaderData probe(QString(), CmdType::RealtimeData, m_probeFrame, m_probeLength, nullptr,
                               dynamic_cast<QObject*>(m_owner));
    // Resume also starts the reply timer, so an unanswered probe ends in ReplyTimedOut with
    // m_probing set.
    if (!m_cycle.Resume(probe, m_timeoutMs))
        return;
    // Set before writing so the time-out and completion hooks recognise the probe; a failed write
    // is only logged and the reply timer still ends it.
    m_probing = true;
    if (const QString error = WriteFrame(m_probeFrame); !error.isNull())
        qCInfo(lcTcp).noquote() << LinkName() << "probe not written:" << error;
}

void CCommTcpSvrDlg::LinkProved()
{
    m_challenge.stop();
    qCDebug(lcTcp).noquote() << LinkName() << "served link" << PeerText() << "answered; newcomer"
                             << PeerText(m_candidate) << "closed";
    DropNewcomer();
}

void CCommTcpSvrDlg::OnNewcomerReadyRead()
{
    // Speaking first wins nothing: whoever answers for the served link decides.
    // What the newcomer said is no reply to anything written, so it is dropped.
    ChannelLog::Raw("rx", LinkName(), m_candidate->readAll());
    if (!m_challenge.isActive())
        StartChallenge();
}

void CCommTcpSvrDlg::Promote(const CCmdHeaderData* pending)
{
    m_challenge.stop();
    // With no newcomer there is nothing to promote; only the challenge ends.
    if (!m_candidate)
        return;
    QTcpSocket* next = m_candidate;
    m_candidate = nullptr;
    // Removes the newcomer's own handlers before Adopt connects the served-link handlers.
    next->disconnect(this);
    // Captured before DropConnection, since PeerText reads m_connection.
    const QString oldPeer = PeerText();
    DropConnection();
    Adopt(next);

    // The command that the old link left unanswered goes to the newcomer, with
    // a full time-out; so does a probe, whose answer is a reading as well.
    if (pending) {
        // The cycle has already finished the timed-out command before calling the hook, so Resume
        // makes it current again with a full time-out.
        if (m_cycle.Resume(*pending, m_timeoutMs))
            WriteFrame(pending->frame);
    } else if (m_cycle.IsBusy()) {
        // Partial bytes from the old link would corrupt the reply; the command in flight is
        // rewritten and its reply timer restarted at full length.
        m_cycle.ClearReceived();
        WriteFrame(m_cycle.Current().frame);
        m_cycle.AwaitReply(m_timeoutMs);
    }

    Report(ChannelText(AcquisitionIds::kStrTcpServerPeerGone, {PortText(), oldPeer}), ChannelStatus::TcpDisconnected);
    // A Stop or another promotion from inside the first report makes the connected report
    // pointless.
    if (!m_acceptRunning || m_connection != next)
        return;
    Report(ChannelText(AcquisitionIds::kStrTcpServerConnected, {PortText(), PeerText()}), ChannelStatus::TcpConnected);
}

void CCommTcpSvrDlg::DropNewcomer()
{
    m_challenge.stop();
    CloseNewcomer();
}

void CCommTcpSvrDlg::CloseNewcomer()
{
    if (!m_candidate)
        return;
    m_candidate->disconnect(this);
    m_candidate->abort();
    m_candidate->deleteLater();
    m_candidate = nullptr;
}

void CCommTcpSvrDlg::OnReadyRead()
{
    const QByteArray bytes = m_connection->readAll();
    ChannelLog::Raw("rx", LinkName(), bytes);
    // Any non-empty read proves the served link, a heartbeat included.
    if (m_candidate && !bytes.isEmpty())
        LinkProved();
    // True when the bytes were taken as the current command's reply.
    if (m_cycle.Receive(bytes))
        return;
    // A late answer to a timed-out history request or to a re-read of it.
    if (!m_rereadState || !m_historyPending || m_saved.type != CmdType::History)
        return;
    QByteArray data = bytes;
    // Heartbeats are stripped only for this emptiness test; Receive gets the original bytes and
    // filters them itself.
    m_cycle.Heartbeat().RemoveAll(data);
    if (!data.isEmpty() && m_cycle.Resume(m_saved, m_timeoutMs))
        m_cycle.Receive(bytes);
}

void CCommTcpSvrDlg::OnError(QAbstractSocket::SocketError error)
{
    // A remote close reads as the peer leaving; any other error carries the socket's text.
    if (error == QAbstractSocket::RemoteHostClosedError)
        ConnectionEnded(ChannelText(AcquisitionIds::kStrTcpServerPeerGone, {PortText(), PeerText()}));
    else
        ConnectionEnded(ChannelText(AcquisitionIds::kStrTcpServerDataError, {PortText(), PeerText(), m_connection->errorString()}));
}

void CCommTcpSvrDlg::OnDisconnected()
{
    ConnectionEnded(ChannelText(AcquisitionIds::kStrTcpServerPeerGone, {PortText(), PeerText()}));
}

void CCommTcpSvrDlg::ConnectionEnded(const QString& text)
{
    // A newcomer takes over instead of the channel reporting a disconnect; Promote reports the old
    // peer gone itself.
    if (m_candidate) {
        qCInfo(lcTcp).noquote() << LinkName() << "served link ended:" << text << "- the newcomer takes over";
        Promote();
        return;
    }
    DropConnection();
    Report(text, ChannelStatus::TcpDisconnected);
    // Waiting is reported again only while the server still listens.
    if (m_acceptRunning && IsListening())
        Report(ChannelText(AcquisitionIds::kStrTcpServerWaiting, {PortText()}), ChannelStatus::TcpInfo);
}

void CCommTcpSvrDlg::DropConnection()
{
    if (!m_connection)
        return;
    // Disconnecting before abort keeps the handlers from re-entering ConnectionEnded.
    m_connection->disconnect(this);
    m_connection->abort();
    m_connection->deleteLater();
    m_connection = nullptr;
}

bool CCommTcpSvrDlg::Stop()
{
    m_listen.stop();
    DropNewcomer();
    DropConnection();
    m_probing = false;
    if (m_server)
        m_server->close();
    StopRereading();
    m_cycle.Stop();
    // The flag makes the closing report happen once.
    if (m_acceptRunning) {
        m_acceptRunning = false;
        Report(ChannelText(AcquisitionIds::kStrTcpServerClosed), ChannelStatus::TcpDisconnected);
    }
    return true;
}

bool CCommTcpSvrDlg::SendCommand(const QString& caption, const QByteArray& frame, int expectedLength,
                                 int type, QObject* requester, QObject* channel)
{
    // The flag follows the last queued command, not the one in flight.
    m_historyPending = type == CmdType::History;
    return TcpChannel::SendCommand(caption, frame, expectedLength, type, requester, channel);
}

QString CCommTcpSvrDlg::WriteFrame(const QByteArray& frame)
{
    if (!m_connection)
        return NotConnectedText();
    ChannelLog::Raw("tx", LinkName(), frame);
    if (m_connection->write(frame) != frame.size())
        return m_connection->errorString();
    return QString();
}

QString CCommTcpSvrDlg::SendFailedText(const QString& error) const
{
    return ChannelText(AcquisitionIds::kStrTcpServerSendFailed, {error});
}

void CCommTcpSvrDlg::WriteCommand(const CCmdHeaderData& command)
{
    // Kept so a late history answer can resume this command after its time-out.
    m_saved = command;
    TcpChannel::WriteCommand(command);
}

void CCommTcpSvrDlg::ReplyTimedOut(const CCmdHeaderData& command)
{
    if (m_probing) {
        // Unanswered, the probe fails the link it was meant to prove; as a
        // real-time request it goes to the newcomer, like any command in flight.
        if (m_candidate)
            Promote(&command);
        else
            m_probing = false;
        return;
    }
    if (m_candidate) {
        qCInfo(lcTcp).noquote() << LinkName() << "served link" << PeerText()
                                << "left the command unanswered; the newcomer takes over";
        Promote(&command);
        return;
    }
    // The base handling runs first; re-reading follows only for history while the cycle runs.
    TcpChannel::ReplyTimedOut(command);
    if (!m_historyPending || !m_cycle.IsRunning())
        return;
    // The caption is that of the command in flight now, if any.
    Report(ChannelText(AcquisitionIds::kStrReplyTimeoutReread, {m_cycle.Current().caption}), ChannelStatus::TcpTimeout);
    // m_reread is not single-shot, so it fires every period until StopRereading or the count limit
    // stops it.
    m_reread.start(m_timings.rereadPeriodMs);
}

void CCommTcpSvrDlg::ReplyCompleted(const CCmdHeaderData&)
{
    // The probe's answer is no history.
    if (std::exchange(m_probing, false))
        return;
    // Any other completed reply ends re-reading and resets the count.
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
        // Reporting the missed answer may stop the channel, which stops m_reread.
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
    if (m_connection) {
        ChannelLog::Raw("tx", LinkName(), RereadFrame());
        // Written straight to the socket, outside the cycle, so no reply timer runs; an answer is
        // caught by the late-answer path in OnReadyRead.
        m_connection->write(RereadFrame());
    }
    // The count shown is the one written now; the member moves on for the next tick.
    const int count = m_rereadCount++;
    m_rereadState = true;
    m_rereadWait.start(m_timings.rereadWaitMs);
    Report(ChannelText(AcquisitionIds::kStrHistoryRereadCount, {m_cycle.Current().caption, QString::number(count)}), ChannelStatus::TcpTimeout);
}

void CCommTcpSvrDlg::OnRereadWaitOver()
{
    m_rereadWait.stop();
    // Closes the late-answer path until the next re-read is written.
    m_rereadState = false;
    Report(ChannelText(AcquisitionIds::kStrHistoryRereadTimeout, {m_cycle.Current().caption}), ChannelStatus::TcpTimeout);
}
