/*
 * Listens for relay clients, decides at each accepted connection whether it may stay, and writes
 * every forwarded record frame to all clients that are still kept. Admit applies, in order, the
 * allow list, the per-address cap and the total cap; a full table is relieved by evicting the
 * quietest client once it has been idle long enough. The m_clients table is shared by admission,
 * sending and the socket signal handlers; entries are only flagged inactive and reused, never
 * removed. m_clock is the one time base for lastReadMs and idle checks.
 */
#include "core/acquisition/workmode/HostModeThread.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/workmode/RelayFrame.h"
#include "core/acquisition/workmode/WorkModeFrame.h"
#include "core/acquisition/workmode/WorkModeText.h"

#include "core/acquisition/channels/ChannelLog.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ProgramConfig.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStatusStation = 1;
constexpr int kBacklog = 20;

// Which step of socket, bind and listen an error of QTcpServer::listen belongs to.
unsigned int ListenFailureText(QAbstractSocket::SocketError error)
{
    // Resource and unsupported-operation errors count as the socket step, address errors as the
    // bind step; every other error is reported as a failed listen.
    switch (error) {
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::UnsupportedSocketOperationError:
        return AcquisitionIds::kStrHostSocketFailed;
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::SocketAccessError:
        return AcquisitionIds::kStrHostBindFailed;
    default:
        return AcquisitionIds::kStrHostListenFailed;
    }
}

// An IPv4 peer of a socket listening on IPv6 shows as ::ffff:a.b.c.d; the
// limits and the allow list count it as the IPv4 address it is.
QHostAddress Plain(const QHostAddress& address)
{
    bool isV4 = false;
    // toIPv4Address also converts an IPv4-mapped IPv6 address and sets isV4, so both spellings
    // come out as the same plain IPv4 address.
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

HostModeThread::HostModeThread(WorkModeFrame& frame, const ProgramFolder& folder, QObject* parent)
    : QObject(parent)
    , m_frame(frame)
    , m_folder(folder)
    , m_server(new QTcpServer(this))
{
    // Started once here, so lastReadMs of every entry and the "now" in Admit are on the same clock
    // and can be subtracted.
    m_clock.start();
    m_server->setListenBacklogSize(kBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &HostModeThread::OnNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        EndListening(SocketErrorText(error, m_server->errorString()));
    });
}

HostModeThread::~HostModeThread() = default;

bool HostModeThread::Start(int port)
{
    // Already listening: the limits and allow list read at the earlier Start stay in force; a Stop
    // and Start reloads them.
    if (m_bHostRunning)
        return true;
    // The config is read afresh at each real start, so edits to [WorkMode] take effect without
    // restarting the program.
    const ProgramConfig config(m_folder);
    m_maxClients = config.WorkModeMaxClients();
    m_maxPerAddress = config.WorkModeMaxPerAddress();
    ReadAllowList(config.WorkModeAllow());
    const QString bindText = config.WorkModeBind().trimmed();
    // Text that is no address gives a null QHostAddress, which the check below turns into a bind
    // failure instead of listening everywhere.
    const QHostAddress bind = bindText.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(bindText);
    QString failure;
    if (port < 1 || port > 65535 || bind.isNull()) {
        // An empty port box stores 0; listening on a port the system picks
        // would leave every client knocking at the wrong door. A bind address
        // that is none must not fall back to every interface.
        failure = WorkModeText(AcquisitionIds::kStrHostBindFailed, SystemErrorText(EINVAL));
    } else if (!m_server->listen(bind, static_cast<quint16>(port))) {
        // serverError must be read right after the failing listen, before anything else touches
        // the server.
        const QAbstractSocket::SocketError error = m_server->serverError();
        failure = WorkModeText(ListenFailureText(error), SocketErrorText(error, m_server->errorString()));
    }
    if (!failure.isEmpty()) {
        m_bHostRunning = false;
        m_frame.SetStationStatusText(failure, kStatusStation);
        PostWorkModeMessage(failure);
        return false;
    }
    m_bHostRunning = true;
    PostWorkModeMessage(WorkModeText(AcquisitionIds::kStrHostStarted));
    return true;
}

void HostModeThread::Stop()
{
    if (m_bHostRunning)
        EndListening(StoppedText());
}

quint16 HostModeThread::ListeningPort() const
{
    return m_bHostRunning ? m_server->serverPort() : 0;
}

QHostAddress HostModeThread::ListeningAddress() const
{
    return m_bHostRunning ? m_server->serverAddress() : QHostAddress();
}

void HostModeThread::ReadAllowList(const QString& text)
{
    m_allow.clear();
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    // Only an empty setting opens the port to all; a setting whose entries all fail to parse
    // leaves m_allow empty with m_allowAll false, and nobody is let in.
    m_allowAll = entries.isEmpty();
    for (const QString& entry : entries) {
        QPair<QHostAddress, int> net = QHostAddress::parseSubnet(entry);
        if (net.first.isNull()) {
            // Not a network: tried as a single address, with a full-length prefix (32 or 128 bits)
            // so that only that address matches.
            const QHostAddress single(entry);
            if (!single.isNull())
                net = {single, single.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        }
        if (net.first.isNull()) {
            qCWarning(lcTcp).noquote() << "work-mode host: [WorkMode] allow entry" << entry
                                       << "is no address or network and lets nobody in";
            continue;
        }
        // Stored in plain form, so an entry written as an IPv4-mapped address still matches the
        // plain peers IsAllowed compares.
        m_allow.append({Plain(net.first), net.second});
    }
}

bool HostModeThread::IsAllowed(const QHostAddress& peer) const
{
    if (m_allowAll)
        return true;
    const QHostAddress plain = Plain(peer);
    for (const auto& net : m_allow) {
        if (plain.isInSubnet(net.first, net.second))
            return true;
    }
    return false;
}

int HostModeThread::ClientsFrom(const QHostAddress& peer) const
{
    int count = 0;
    for (const tagClientSocketPrm& entry : m_clients)
        count += entry.active && entry.peer.isEqual(peer) ? 1 : 0;
    return count;
}

const char* HostModeThread::Admit(const QHostAddress& peer)
{
    // The allow list and per-address cap are checked before the total cap, so a refused peer never
    // causes another client to be evicted.
    if (!IsAllowed(peer))
        return "not in [WorkMode] allow";
    if (ClientsFrom(peer) >= m_maxPerAddress)
        return "already serving [WorkMode] maxperaddress clients from there";
    // With maxclients 10 and 9 active, the newcomer is admitted without touching anyone.
    if (ActiveClients() < m_maxClients)
        return nullptr;
    // Every place is taken: the client that has been quiet longest makes room,
    // once it has been quiet for the idle time.
    const qint64 now = m_clock.elapsed();
    const tagClientSocketPrm* quietest = nullptr;
    for (const tagClientSocketPrm& entry : m_clients) {
        // The active entry with the smallest lastReadMs wins; on a tie the earlier entry in the
        // table is kept.
        if (entry.active && (!quietest || entry.lastReadMs < quietest->lastReadMs))
            quietest = &entry;
    }
    // With an idle time of 60000 ms, a quietest client silent for 45 s blocks the newcomer, one
    // silent for 70 s is dropped. No active entry at all means maxclients is 0 or less.
    if (!quietest || now - quietest->lastReadMs < m_idleMs)
        return "already serving [WorkMode] maxclients clients, none of them idle";
    ++m_droppedIdle;
    qCInfo(lcTcp).noquote() << "work-mode host dropped client" << quietest->peer.toString() << "(quiet for"
                            << (now - quietest->lastReadMs) / 1000 << "s) for" << peer.toString();
    // Frees the entry, which AddClientSocket then reuses for the newcomer.
    MarkInactive(quietest->socket);
    return nullptr;
}

void HostModeThread::EndListening(const QString& reason)
{
    // Only the listening socket closes; accepted sockets and their entries remain and keep
    // receiving frames.
    m_server->close();
    m_bHostRunning = false;
    PostWorkModeMessage(WorkModeText(AcquisitionIds::kStrHostWaitFailed, reason) + WorkModeText(AcquisitionIds::kStrRestartHostMode));
}

void HostModeThread::OnNewConnection()
{
    // One newConnection signal may stand for several queued connections, so all pending ones are
    // taken here.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Every connection holds a descriptor and a place in every send; past
        // the caps a flood of clients would exhaust both.
        const QHostAddress peer = Plain(socket->peerAddress());
        const char* refusal = Admit(peer);
        if (!refusal) {
            AddClientSocket(socket);
            continue;
        }
        ++m_refused;
        qCInfo(lcTcp).noquote() << "work-mode host refused client" << peer.toString() << "-" << refusal;
        socket->abort();
        socket->deleteLater();
    }
}

int HostModeThread::ActiveClients() const
{
    int count = 0;
    for (const tagClientSocketPrm& entry : m_clients)
        count += entry.active ? 1 : 0;
    return count;
}

void HostModeThread::AddClientSocket(QTcpSocket* socket)
{
    // Ties the socket's lifetime to this object, so it goes with the host if never marked
    // inactive.
    socket->setParent(this);
    // Clients have nothing to say; whatever they send is dropped so that it
    // cannot pile up in the read buffer, and only shows they are there.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // Discarding keeps the read buffer empty however much a client sends; only the time of
        // sending is recorded.
        socket->skip(socket->bytesAvailable());
        ClientSpoke(socket);
    });
    // MarkInactive disconnects the socket from this object, so whichever of these two signals
    // comes first is the only one handled.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { MarkInactive(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { MarkInactive(socket); });
    // lastReadMs starts at acceptance, so a new client is not instantly the quietest candidate for
    // eviction.
    const tagClientSocketPrm added {socket, 1, Plain(socket->peerAddress()), m_clock.elapsed()};
    for (tagClientSocketPrm& entry : m_clients) {
        if (!entry.active) {
            entry = added;
            return;
        }
    }
    m_clients.append(added);
}

void HostModeThread::ClientSpoke(QTcpSocket* socket)
{
    for (tagClientSocketPrm& entry : m_clients) {
        if (entry.active && entry.socket == socket)
            entry.lastReadMs = m_clock.elapsed();
    }
}

void HostModeThread::MarkInactive(QTcpSocket* socket)
{
    for (tagClientSocketPrm& entry : m_clients) {
        if (entry.socket != socket || !entry.active)
            continue;
        // The entry is cleared before abort, and the socket's signals are cut first so abort
        // cannot re-enter MarkInactive or the read handler.
        entry.active = 0;
        entry.socket = nullptr;
        entry.peer.clear();
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
}

void HostModeThread::SendToClients(const QByteArray& text)
{
    // Nothing is sent unless the work mode is 2.
    if (m_frame.GetWorkMode() != 2)
        return;
    ChannelLog::Raw("tx", u"work-mode host", text);
    // Indexed loop: MarkInactive only flags entries and never removes them, so indices stay valid
    // while sending.
    for (qsizetype i = 0; i < m_clients.size(); ++i) {
        QTcpSocket* socket = m_clients[i].socket;
        if (!m_clients[i].active)
            continue;
        // A client is dropped when no longer connected, when the frame would push its queued bytes
        // past the cap (cap 1048576 with 1040000 queued and a 10000-byte frame: dropped), or when
        // the write is short.
        if (socket->state() != QAbstractSocket::ConnectedState
            || socket->bytesToWrite() + text.size() > m_unsentCap
            || socket->write(text) != text.size())
            MarkInactive(socket);
    }
}

void HostModeThread::ForwardRecordFrame(const COneData& record, int FacIndex)
{
    if (m_frame.GetWorkMode() != 2)
        return;
    const QByteArray frame = RelayFrame::Build(record, FacIndex);
    // An empty frame means the record's date could not be converted; nothing is sent.
    if (!frame.isEmpty())
        SendToClients(frame);
}
