#include "core/acquisition/CommDlg.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/CmdHeaderData.h"
#include "core/acquisition/CommHost.h"
#include "core/acquisition/DeviceType.h"
#include "core/acquisition/ParamReplyReceiver.h"
#include "core/acquisition/channels/ChannelStatus.h"
#include "core/acquisition/channels/CommBkpDlg.h"
#include "core/acquisition/channels/CommTcpClientDlg.h"
#include "core/acquisition/channels/CommTcpSvrDlg.h"
#include "core/acquisition/params/ParamFrames.h"
#include "core/common/ResStrings.h"
#include "core/registry/ChannelKind.h"

#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// What a data unit sends to keep its link alive; the TCP channels drop it.
const QString kHeartbeat = u"heartbeat!"_s;
// A raw reply goes to its requester in blocks of at least this many bytes.
constexpr qsizetype kRawBlock = 8;

bool IsSerialPort(int port)
{
    return port >= CCommBkpDlg::kFirstPort && port <= CCommBkpDlg::kLastPort;
}

void StampWithClock(COneData& record)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    record.year = date.year();
    record.month = date.month();
    record.day = date.day();
    record.hour = time.hour();
    record.minute = time.minute();
    record.second = time.second();
}

// The channel the station owns, made with its timings the first time.
template <class Channel>
Channel* MadeOnce(Channel*& channel, CCommDlg& owner, const std::optional<ChannelTimings>& timings)
{
    if (!channel) {
        channel = new Channel(&owner, &owner);
        if (timings)
            channel->SetTimings(*timings);
    }
    return channel;
}

} // namespace

CCommDlg::CCommDlg(CommHost& host, CCommBkpDlg& serial, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_serial(&serial)
{
}

CCommDlg::~CCommDlg()
{
    // The channels report nothing more once they are going.
    delete m_server;
    delete m_client;
}

// --- settings

void CCommDlg::SetSerialParams(int port, int baud, int parityIndex, int dataBitCount, int stopIndex)
{
    if (comPort != port || baudRate != baud || parity != parityIndex || dataBits != dataBitCount
        || stopBits != stopIndex)
        changed = true;
    comPort = port;
    baudRate = baud;
    parity = parityIndex;
    dataBits = dataBitCount;
    stopBits = stopIndex;
}

void CCommDlg::SetTcpParams(const QString& address, int port)
{
    if (tcpPort != port || ipAddress != address)
        changed = true;
    ipAddress = address;
    tcpPort = port;
}

void CCommDlg::SetTimings(const ChannelTimings& timings)
{
    m_timings = timings;
    if (m_client)
        m_client->SetTimings(timings);
    if (m_server)
        m_server->SetTimings(timings);
}

CCommTcpClientDlg* CCommDlg::ClientChannel()
{
    return MadeOnce(m_client, *this, m_timings);
}

CCommTcpSvrDlg* CCommDlg::ServerChannel()
{
    return MadeOnce(m_server, *this, m_timings);
}

// --- channel control

bool CCommDlg::OpenChannel()
{
    CloseChannel();
    switch (static_cast<ChannelKind>(mode)) {
    case ChannelKind::TcpClient:
        ClientChannel()->SetParams(tcpPort, ipAddress, timeoutMs);
        ClientChannel()->SetHeartbeat(kHeartbeat);
        return true;
    case ChannelKind::TcpServer: {
        ServerChannel()->SetParams(tcpPort, timeoutMs);
        ServerChannel()->SetHeartbeat(kHeartbeat);
        // The real-time request lets the served link prove itself when another
        // peer dials in.
        const ICDeviceType* driver = m_host.DeviceType(FacType);
        QByteArray probe;
        driver->BuildRealtimeRequest(probe, FacAddress);
        ServerChannel()->SetProbe(probe, driver->RealtimeReplyLength());
        return true;
    }
    default:
        // Any kind but the two TCP ones opens the station's COM port.
        if (IsSerialPort(comPort))
            m_serial->SetReplyTimeout(comPort, timeoutMs);
        m_serial->OpenPort(comPort, baudRate, parity, dataBits, stopBits);
        return true;
    }
}

bool CCommDlg::StartChannel()
{
    switch (static_cast<ChannelKind>(mode)) {
    case ChannelKind::Serial:
        return true;
    case ChannelKind::TcpClient:
        return ClientChannel()->StartSendThread() && ClientChannel()->StartConnectThread();
    case ChannelKind::TcpServer:
        return ServerChannel()->StartSendThread() && ServerChannel()->StartAcceptThread();
    default:
        return false;
    }
}

bool CCommDlg::CloseChannel()
{
    switch (static_cast<ChannelKind>(mode)) {
    case ChannelKind::Serial:
        m_serial->ClosePort(comPort);
        return true;
    // A channel never made has nothing to stop; making it here would undo the
    // point of making it late (every open closes first).
    case ChannelKind::TcpClient:
        return !m_client || m_client->Stop();
    case ChannelKind::TcpServer:
        return !m_server || m_server->Stop();
    default:
        return false;
    }
}

// --- requests

bool CCommDlg::RequestCurrentData(const tagCommRequest& request)
{
    CommHost* host = Host();
    if (!host)
        return false;
    const ICDeviceType* driver = host->DeviceType(FacType);
    QByteArray bytes;
    driver->BuildRealtimeRequest(bytes, FacAddress);
    return SendCommand(request.requester, request.caption, bytes, driver->RealtimeReplyLength(), request.type);
}

bool CCommDlg::RequestHistory(const tagCommRequest& request)
{
    CommHost* host = Host();
    if (!host)
        return false;
    // The logger moves on with every request: while the last batch is not
    // kept, the station is asked for nothing more, whoever asks, and nor
    // while the next could not be kept. The download goes on by itself once
    // the batch is kept and the next may be asked for.
    if (m_historyWaiting || !host->HistoryMayBeAsked(FacIndex))
        return false;
    // Asked already (the timed download while a download runs): the request
    // on its way brings the next batch, and the log names each request once.
    if (HistoryAsked())
        return true;
    const ICDeviceType* driver = host->DeviceType(FacType);
    QByteArray bytes;
    driver->BuildHistoryRequest(bytes, FacAddress);
    const bool queued =
        SendCommand(request.requester, request.caption, bytes, driver->HistoryReplyLength(), request.type);
    host->Log(u"["_s + name + u"] "_s + request.caption);
    return queued;
}

bool CCommDlg::HistoryAsked() const
{
    switch (static_cast<ChannelKind>(mode)) {
    case ChannelKind::Serial:
        return m_serial->HistoryAsked(comPort, this);
    case ChannelKind::TcpClient:
        return m_client && m_client->HistoryAsked(this);
    case ChannelKind::TcpServer:
        return m_server && m_server->HistoryAsked(this);
    default:
        return false;
    }
}

bool CCommDlg::ReadParameters(const tagCommRequest& request, const QByteArray& frame)
{
    CommHost* host = Host();
    if (!host)
        return false;
    return SendCommand(request.requester, request.caption, frame,
                       host->DeviceType(FacType)->ReadParamReplyLength(), request.type);
}

bool CCommDlg::WriteParameters(const tagCommRequest& request, const QByteArray& frame)
{
    CommHost* host = Host();
    if (!host)
        return false;
    return SendCommand(request.requester, request.caption, frame,
                       host->DeviceType(FacType)->WriteParamReplyLength(), request.type);
}

bool CCommDlg::SendCommand(QObject* requester, const QString& caption, const QByteArray& frame,
                           int expectedLength, int type)
{
    if (m_retired)
        return false;
    switch (static_cast<ChannelKind>(mode)) {
    case ChannelKind::Serial:
        // Written with this station's settings, whoever else shares the port.
        return m_serial->SendCommand(caption, frame, expectedLength, type, requester, this, comPort,
                                     SerialLineSettings{baudRate, parity, dataBits, stopBits, timeoutMs});
    case ChannelKind::TcpClient:
        return ClientChannel()->SendCommand(caption, frame, expectedLength, type, requester, this);
    case ChannelKind::TcpServer:
        return ServerChannel()->SendCommand(caption, frame, expectedLength, type, requester, this);
    default:
        return false;
    }
}

// --- replies

QString CCommDlg::StationLine(const QString& text, bool blank) const
{
    using namespace AcquisitionIds;
    return LoadResString(blank ? kStrStationLineBlank : kStrStationLine).arg(name, text);
}

QString CCommDlg::DownloadText(unsigned int first, unsigned int second, bool blank) const
{
    return StationLine(LoadResString(AcquisitionIds::kStrDownloadOutcome).arg(LoadResString(first), LoadResString(second)),
                       blank);
}

void CCommDlg::OnCommReply(const QByteArray& reply, const CCmdHeaderData& command)
{
    CommHost* host = Host();
    if (!host)
        return;
    switch (command.type) {
    case CmdType::RealtimeData:
        OnRealtimeReply(*host, reply);
        break;
    case CmdType::History:
        OnHistoryReply(*host, reply, command);
        break;
    case CmdType::ReadParams:
    case CmdType::WriteParams:
    case CmdType::RereadAllHistory:
        OnParamReply(*host, reply, command);
        break;
    case CmdType::RawStream:
        OnRawReply(reply, command);
        break;
    case CmdType::WriteConfig:
        host->StatusText(LoadResString(AcquisitionIds::kStrConfigWritten), FacIndex);
        break;
    case CmdType::ManualMode:
        host->StatusText(LoadResString(AcquisitionIds::kStrManualMode), FacIndex);
        break;
    case CmdType::AutoMode:
        host->StatusText(LoadResString(AcquisitionIds::kStrAutomaticMode), FacIndex);
        break;
    case CmdType::DataReturn:
    case CmdType::DataReturnAlt:
        host->StatusText(LoadResString(AcquisitionIds::kStrDataReturned), FacIndex);
        break;
    default:
        break;
    }
}

void CCommDlg::OnRealtimeReply(CommHost& host, const QByteArray& bytes)
{
    const ICDeviceType& driver = *host.DeviceType(FacType);
    // A reply that arrives while the last one is still being handed on (a
    // window that waits in an event loop of its own) must not change the
    // sample under those who have not seen it yet.
    if (m_handingOver) {
        COneData own;
        DeliverRealtime(host, driver, bytes, own);
        return;
    }
    if (&driver != m_sampleType) {
        m_realtimeSample = COneData();
        m_sampleType = &driver;
    }
    m_handingOver = true;
    DeliverRealtime(host, driver, bytes, m_realtimeSample);
    m_handingOver = false;
}

void CCommDlg::DeliverRealtime(CommHost& host, const ICDeviceType& driver, const QByteArray& bytes,
                               COneData& sample)
{
    // Decoded where it lies: the buffer only holds bytes when a caller left some.
    const QByteArrayView reply = realtimeBuffer.isEmpty() ? QByteArrayView(bytes)
                                                          : QByteArrayView(realtimeBuffer.append(bytes));
    const bool parsed = driver.DecodeRealtime(reply, sample, FacIndex);
    // Channels deliver whole replies only, so nothing left here can belong to
    // the next one: an odd reply kept would make every later parse fail.
    realtimeBuffer.clear();
    if (!parsed) {
        host.Balloon(QString());
        return;
    }

    StampWithClock(sample);
    host.RealtimeRecord(FacIndex, sample);
    const QString text = DownloadText(AcquisitionIds::kStrDownloadRealtime, AcquisitionIds::kStrDownloadFinished, false);
    host.StatusText(text, FacIndex);
    host.Balloon(text);
}

void CCommDlg::OnHistoryReply(CommHost& host, const QByteArray& bytes, const CCmdHeaderData& command)
{
    historyBuffer += bytes;
    QList<COneData> batch;
    ParseStatus status = ParseStatus::Decoded;
    const bool parsed = host.DeviceType(FacType)->ParseHistory(historyBuffer, batch, FacIndex, &status);

    if (parsed) {
        historyBuffer.clear();
        // The next batch is asked for only once this one is kept (stored,
        // or on the disk until it can be): the station's logger moves on
        // with every request, and a batch that could be lost must not be
        // followed by another.
        const QPointer<CCommDlg> self(this);
        const QPointer<QObject> requester = command.requester;
        const bool more = !batch.isEmpty();
        m_historyWaiting = true;
        if (!host.HistoryBatch(FacIndex, batch, [self, requester, more] {
                if (self)
                    self->OnHistoryStored(requester, more);
            })) {
            // Nowhere to store it: the device is not asked for more.
            m_historyWaiting = false;
            host.Balloon(QString());
        }
        return;
    }

    if (!batch.isEmpty()) {
        host.Balloon(QString());
        return;
    }
    // The end of the stored data, or a reply the driver refused: only the
    // first finishes the download.
    const QString text =
        DownloadText(AcquisitionIds::kStrDownloadHistory, status == ParseStatus::NoRecords ? AcquisitionIds::kStrDownloadFinished : AcquisitionIds::kStrCheckError, true);
    host.StatusText(text, FacIndex);
    host.Log(text);
    host.Balloon(text);
}

void CCommDlg::OnHistoryStored(QObject* requester, bool more)
{
    m_historyWaiting = false;
    CommHost* host = Host();
    if (!host)
        return;
    if (more) {
        const QString line = LoadResString(AcquisitionIds::kStrNextHistoryBatch).arg(name);
        host->Log(line);
        RequestHistory({CmdType::History, requester, LoadResString(AcquisitionIds::kStrDownloadHistory)});
        host->Balloon(line);
    } else {
        const QString text = DownloadText(AcquisitionIds::kStrDownloadHistory, AcquisitionIds::kStrDownloadFinished, false);
        host->StatusText(text, FacIndex);
        host->Balloon(text);
    }
}

void CCommDlg::OnParamReply(CommHost& host, const QByteArray& bytes, const CCmdHeaderData& command)
{
    paramBuffer += bytes;
    const ICDeviceType* driver = host.DeviceType(FacType);
    qsizetype wanted = ParamFrames::kRereadAllReplyLength;
    if (command.type == CmdType::ReadParams)
        wanted = driver->ReadParamReplyLength();
    else if (command.type == CmdType::WriteParams)
        wanted = driver->WriteParamReplyLength();
    if (paramBuffer.size() < wanted)
        return;
    const QByteArray reply = paramBuffer;
    paramBuffer.clear();
    // A page closed meanwhile gets nothing.
    if (auto* receiver = dynamic_cast<ParamReplyReceiver*>(command.requester.data()))
        receiver->OnParamReply(command.type, reply);
}

void CCommDlg::OnRawReply(const QByteArray& bytes, const CCmdHeaderData& command)
{
    paramBuffer += bytes;
    if (paramBuffer.size() < kRawBlock)
        return;
    const QByteArray reply = paramBuffer;
    paramBuffer.clear();
    if (auto* receiver = dynamic_cast<ParamReplyReceiver*>(command.requester.data()))
        receiver->OnRawReply(CmdType::RawStream, reply);
}

// --- statuses

void CCommDlg::SetTreeCommState(CommHost& host, bool online)
{
    commState = online;
    host.CommState(FacIndex, online);
}

void CCommDlg::OnSerialStatus(const QString& text, int code)
{
    StatusHandling h;
    switch (code) {
    case ChannelStatus::SerialSendError:
    case ChannelStatus::SerialTimeout:
        h = {true, false, kTreeUnchanged, true, true};
        break;
    case ChannelStatus::SerialInfo:
        h = {true, false, kTreeUnchanged, false, false};
        break;
    default:
        break;
    }
    HandleStatus(StationLine(text, false), h);
}

void CCommDlg::OnTcpServerStatus(const QString& text, int code)
{
    OnTcpStatus(text, code, false);
}

void CCommDlg::OnTcpClientStatus(const QString& text, int code)
{
    OnTcpStatus(text, code, true);
}

void CCommDlg::OnTcpStatus(const QString& text, int code, bool client)
{
    // The client's channel also empties the parameter buffer, and puts a
    // blank before its time-out texts.
    StatusHandling h;
    switch (code) {
    case ChannelStatus::TcpFailure:
        h = {true, false, kTreeUnchanged, true, client};
        break;
    case ChannelStatus::TcpConnected:
    case ChannelStatus::TcpDisconnected:
        h = {true, false, code == ChannelStatus::TcpConnected ? 1 : 0, true, client};
        break;
    case ChannelStatus::TcpTimeout:
        h = {true, true, kTreeUnchanged, true, client};
        break;
    case ChannelStatus::TcpInfo:
        h = {true, false, kTreeUnchanged, false, false};
        break;
    default:
        break;
    }
    HandleStatus(StationLine(text, client && code == ChannelStatus::TcpTimeout), h);
}

void CCommDlg::HandleStatus(const QString& shown, const StatusHandling& h)
{
    CommHost* host = Host();
    if (!host)
        return;
    if (!h.known) {
        host->Balloon(QString());
        return;
    }
    if (h.log)
        host->Log(shown);
    host->StatusText(shown, FacIndex);
    if (h.tree != kTreeUnchanged)
        SetTreeCommState(*host, h.tree == 1);
    if (h.emptyData) {
        realtimeBuffer.clear();
        historyBuffer.clear();
    }
    if (h.emptyParam)
        paramBuffer.clear();
    host->Balloon(shown);
}
