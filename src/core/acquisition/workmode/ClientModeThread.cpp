#include "core/acquisition/workmode/ClientModeThread.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/workmode/RelayFrame.h"
#include "core/acquisition/workmode/WorkModeFrame.h"
#include "core/acquisition/workmode/WorkModeText.h"

#include "core/acquisition/channels/ChannelLog.h"
#include "core/common/CommonHelpers.h"
#include "core/common/LogFile.h"
#include "core/acquisition/RecordIntake.h"

#include <QTcpSocket>

#include <array>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStatusStation = 1;
constexpr qint64 kReceiveChunk = 5120;

} // namespace

ClientModeThread::ClientModeThread(WorkModeFrame& frame, CLogFile& log, QObject* parent)
    : QObject(parent)
    , m_frame(frame)
    , m_log(log)
{
    // A host that is full drops the client that has been quiet longest for a
    // newcomer; a line end now and then shows this one is still there. A host
    // that never reads takes no harm from a byte a minute.
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        if (m_socket && m_connected)
            m_socket->write("\n", 1);
    });
}

ClientModeThread::~ClientModeThread() = default;

bool ClientModeThread::Start(const QString& ip, int port)
{
    if (m_bClientRunning)
        return false;
    m_frame.SetStationStatusText(WorkModeText(AcquisitionIds::kStrClientConnecting), kStatusStation);
    if (port < 1 || port > 65535) {
        const QString text = WorkModeText(AcquisitionIds::kStrClientConnectFailed, SystemErrorText(EINVAL));
        m_frame.SetStationStatusText(text, kStatusStation);
        PostWorkModeMessage(text);
        return false;
    }
    m_bClientRunning = true;
    m_connected = false;
    m_keepAlive.stop();
    m_accum.clear();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &ClientModeThread::OnConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientModeThread::OnReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ClientModeThread::OnError);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientModeThread::OnDisconnected);
    m_socket->connectToHost(ip, static_cast<quint16>(port));
    return true;
}

void ClientModeThread::Stop()
{
    if (!m_bClientRunning)
        return;
    // What arrives after the operator's stop is not taken any more.
    if (m_connected) {
        End(QString(), WorkModeText(AcquisitionIds::kStrClientReceiveFailed, StoppedText()), false);
    } else {
        const QString text = WorkModeText(AcquisitionIds::kStrClientConnectFailed, StoppedText());
        End(text, text, false);
    }
}

void ClientModeThread::OnConnected()
{
    m_connected = true;
    m_keepAlive.start(m_keepAliveMs);
    const QString text = WorkModeText(AcquisitionIds::kStrClientConnected);
    m_frame.SetStationStatusText(text, kStatusStation);
    PostWorkModeMessage(text);
}

void ClientModeThread::OnReadyRead()
{
    if (m_socket)
        ReadAll(*m_socket);
}

void ClientModeThread::ReadAll(QTcpSocket& socket)
{
    std::array<char, kReceiveChunk> chunk;
    while (socket.bytesAvailable() > 0) {
        const qint64 n = socket.read(chunk.data(), kReceiveChunk);
        if (n <= 0)
            break;
        if (lcRaw().isDebugEnabled())
            ChannelLog::Raw("rx", u"work-mode client", QByteArray(chunk.data(), n));
        ParseHostFrame(QByteArrayView(chunk.data(), n));
    }
}

void ClientModeThread::OnError(QAbstractSocket::SocketError error)
{
    if (!m_bClientRunning)
        return;
    const QString reason = SocketErrorText(error, m_socket->errorString());
    if (m_connected) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            End(QString(), WorkModeText(AcquisitionIds::kStrServerDisconnected), true);
        else
            End(QString(), WorkModeText(AcquisitionIds::kStrClientReceiveFailed, reason), true);
        return;
    }
    const unsigned int id = error == QAbstractSocket::SocketResourceError
            || error == QAbstractSocket::UnsupportedSocketOperationError
        ? AcquisitionIds::kStrClientSocketFailed
        : AcquisitionIds::kStrClientConnectFailed;
    const QString text = WorkModeText(id, reason);
    End(text, text, false);
}

void ClientModeThread::OnDisconnected()
{
    if (m_bClientRunning)
        End(QString(), WorkModeText(AcquisitionIds::kStrServerDisconnected), true);
}

void ClientModeThread::End(const QString& statusText, const QString& message, bool drain)
{
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    m_keepAlive.stop();
    m_bClientRunning = false;
    m_connected = false;
    if (socket) {
        socket->disconnect(this);
        // Frames that arrived together with the end of the connection still count.
        if (drain)
            ReadAll(*socket);
        socket->abort();
        socket->deleteLater();
    }
    if (!statusText.isEmpty())
        m_frame.SetStationStatusText(statusText, kStatusStation);
    PostWorkModeMessage(message);
}

void ClientModeThread::ParseHostFrame(QByteArrayView bytes)
{
    m_accum.append(bytes);
    // Cut out every complete frame first: delivering one may reach code that
    // stops this client, which empties the accumulator.
    QList<QByteArray> bodies;
    qsizetype pos = 0;
    for (;;) {
        qsizetype start = m_accum.indexOf("C|", pos);
        if (start < 0) {
            // Everything here is junk except a last 'C' that may open the next frame.
            pos = pos < m_accum.size() && m_accum.endsWith('C') ? m_accum.size() - 1 : m_accum.size();
            break;
        }
        const qsizetype end = m_accum.indexOf("|C", start + 2);
        if (end < 0) {
            pos = start;
            break;
        }
        // A frame cut short by a new start: the last start before the end wins.
        start = m_accum.lastIndexOf("C|", end - 2);
        bodies.append(m_accum.mid(start + 2, end - start - 2));
        pos = end + 2;
    }
    m_accum.remove(0, pos);
    if (m_accum.size() > kReceiveCap) {
        // A start that never ends: give up on it, keeping a later start if one
        // lies within the cap.
        const qsizetype next = m_accum.indexOf("C|", m_accum.size() - kReceiveCap);
        if (next > 0)
            m_accum.remove(0, next);
        else
            m_accum = m_accum.endsWith('C') ? "C"_ba : QByteArray();
    }
    for (const QByteArray& body : std::as_const(bodies))
        Deliver(body);
}

void ClientModeThread::Deliver(QByteArrayView body)
{
    int FacIndex = 0;
    COneData record;
    if (!RelayFrame::ParseBody(body, FacIndex, record)) {
        // The host writes nothing but numbers; anything else is noise on the
        // line, and a value read from it as 0 would be stored as a reading.
        ++m_droppedFrames;
        qCDebug(lcTcp) << "work-mode client dropped a malformed relay frame of" << body.size() << "bytes";
        // The log counts them without filling up: the 1st, 10th, 100th, ...
        qint64 mark = 1;
        while (mark * 10 <= m_droppedFrames)
            mark *= 10;
        if (mark == m_droppedFrames)
            m_log.WriteLog(u"Work-mode client: malformed relay frames dropped: "_s + QString::number(m_droppedFrames));
        return;
    }
    // Station numbers are the host's; one this instance does not have is dropped.
    if (FacIndex < 1 || FacIndex > m_frame.GetStationCount())
        return;
    // The values are kept at their elements' decimals, as the host keeps its
    // own; where those are unknown, at the three the frame carries.
    if (!m_frame.GetStationDecimals(FacIndex, record.dots.data()))
        record.dots.fill(RelayFrame::kDecimals);
    m_frame.SetStationStatusText(WorkModeText(AcquisitionIds::kStrRelayDownloadDone), FacIndex);
    if (FacIndex == m_frame.GetCurrentStation())
        m_frame.ShowRealtimeRecord(FacIndex, record);
    if (RecordIntake* intake = m_frame.GetRecordIntake())
        intake->OnRealtimeRecord(FacIndex, record);
    m_frame.SetStationStatusText(WorkModeText(AcquisitionIds::kStrRelayCommunicating), FacIndex);
}
