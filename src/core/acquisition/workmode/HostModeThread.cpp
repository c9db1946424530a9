#include "core/acquisition/workmode/HostModeThread.h"

#include "core/acquisition/workmode/RelayFrame.h"
#include "core/acquisition/workmode/WorkModeFrame.h"
#include "core/acquisition/workmode/WorkModeText.h"

#include "core/acquisition/channels/ChannelLog.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ProgramConfig.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>

namespace {

constexpr int kStatusStation = 1;
constexpr int kBacklog = 20;

// Which step of socket, bind and listen an error of QTcpServer::listen belongs to.
unsigned int ListenFailureText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 378;
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::SocketAccessError:
        return 379;
    default:
        return 380;
    }
}

} // namespace

HostModeThread::HostModeThread(WorkModeFrame& frame, QObject* parent)
    : QObject(parent)
    , m_frame(frame)
    , m_server(new QTcpServer(this))
{
    m_server->setListenBacklogSize(kBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &HostModeThread::OnNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        EndListening(SocketErrorText(error, m_server->errorString()));
    });
}

HostModeThread::~HostModeThread() = default;

bool HostModeThread::Start(int port)
{
    if (m_bHostRunning)
        return true;
    m_maxClients = ProgramConfig().WorkModeMaxClients();
    QString failure;
    if (port < 1 || port > 65535) {
        // An empty port box stores 0; listening on a port the system picks
        // would leave every client knocking at the wrong door.
        failure = WorkModeText(379, SystemErrorText(EINVAL));
    } else if (!m_server->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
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
    PostWorkModeMessage(WorkModeText(381));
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

void HostModeThread::EndListening(const QString& reason)
{
    m_server->close();
    m_bHostRunning = false;
    PostWorkModeMessage(WorkModeText(382, reason) + WorkModeText(383));
}

void HostModeThread::OnNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (ActiveClients() < m_maxClients) {
            AddClientSocket(socket);
            continue;
        }
        // Every connection holds a descriptor and a place in every send; past
        // the cap a flood of clients would exhaust both.
        ++m_refused;
        qCInfo(lcTcp).noquote() << "work-mode host refused client" << socket->peerAddress().toString()
                                << "- already serving" << m_maxClients;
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
    socket->setParent(this);
    // Clients have nothing to say; whatever they send is dropped so that it
    // cannot pile up in the read buffer.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { MarkInactive(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { MarkInactive(socket); });
    for (tagClientSocketPrm& entry : m_clients) {
        if (!entry.active) {
            entry.socket = socket;
            entry.active = 1;
            return;
        }
    }
    m_clients.append({socket, 1});
}

void HostModeThread::MarkInactive(QTcpSocket* socket)
{
    for (tagClientSocketPrm& entry : m_clients) {
        if (entry.socket != socket || !entry.active)
            continue;
        entry.active = 0;
        entry.socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
}

void HostModeThread::SendToClients(const QByteArray& text)
{
    if (m_frame.GetWorkMode() != 2)
        return;
    ChannelLog::Raw("tx", u"work-mode host", text);
    for (qsizetype i = 0; i < m_clients.size(); ++i) {
        QTcpSocket* socket = m_clients[i].socket;
        if (!m_clients[i].active)
            continue;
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
    if (!frame.isEmpty())
        SendToClients(frame);
}
