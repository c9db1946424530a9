#pragma once

#include "core/acquisition/CommReceiver.h"
#include "core/acquisition/CommRequest.h"
#include "core/acquisition/OneData.h"
#include "core/acquisition/channels/ChannelTimings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class CCommBkpDlg;
class CCommTcpClientDlg;
class CCommTcpSvrDlg;
class CommHost;
class ICDeviceType;

// One station's communication object: its identity and channel settings, the
// opening, starting and closing of its channel (a port of the serial engine, a
// TCP client or a TCP server channel, by `mode`), requests turned into commands
// by the station's device driver, and everything the channel reports back:
// replies dispatched by command type, statuses shown, logged and reflected in
// the station tree. It reaches the rest of the program through its host only,
// and no longer once it is retired. GUI thread only.
class CCommDlg : public QObject, public CommReceiver
{
    Q_OBJECT

public:
    // `serial` is the serial engine its serial port belongs to.
    CCommDlg(CommHost& host, CCommBkpDlg& serial, QObject* parent = nullptr);
    ~CCommDlg() override;

    // --- identity and settings, set by the station operations
    int FacIndex = 1;
    int FacType = 1;
    int FacAddress = 1;
    QString name;
    bool changed = false;   // a channel setting differs from the one the channel runs with
    int comPort = 0;        // 1 … 32 usable
    int baudRate = 9600;
    int dataBits = 8;
    int parity = 0;         // 0 … 4: none, odd, even, mark, space
    int stopBits = 0;       // 0 … 2: 1, 1.5, 2
    int tcpPort = 5001;
    QString ipAddress;
    int timeoutMs = 3000;
    int mode = 1;           // a ChannelKind; any other value: the COM port only
    // Reply bytes collected until they parse.
    QByteArray realtimeBuffer;
    QByteArray historyBuffer;
    QByteArray paramBuffer;
    bool commState = false; // the online state last given to the station tree

    void SetSerialParams(int port, int baud, int parityIndex, int dataBitCount, int stopIndex);
    void SetTcpParams(const QString& address, int port);
    QString GetTcpAddress() const { return ipAddress; }
    // Waits of the TCP channels (the serial engine has its own).
    void SetTimings(const ChannelTimings& timings);

    // --- channel control
    bool OpenChannel();
    bool StartChannel();
    bool CloseChannel();

    // --- requests; true when the command was queued
    bool RequestCurrentData(const tagCommRequest& request);
    // Refused (false, nothing sent) while a batch of the station is not kept
    // yet, or while the host says its next batch could not be kept. Taken
    // (true, nothing sent, nothing logged) while one waits or is on its way.
    bool RequestHistory(const tagCommRequest& request);
    // A history request of this station waits on its channel or is on its way.
    bool HistoryAsked() const;
    bool ReadParameters(const tagCommRequest& request, const QByteArray& frame);
    bool WriteParameters(const tagCommRequest& request, const QByteArray& frame);
    bool SendCommand(QObject* requester, const QString& caption, const QByteArray& frame,
                     int expectedLength, int type);

    // The station was deleted: from now on nothing is sent and whatever still
    // arrives for it is dropped. The owner deletes the object later.
    void Retire() { m_retired = true; }
    bool IsRetired() const { return m_retired; }

    // The TCP channels, made the first time they are asked for: a station uses
    // at most one of them, so a network of hundreds makes none it does not use.
    CCommTcpClientDlg* ClientChannel();
    CCommTcpSvrDlg* ServerChannel();
    CCommBkpDlg* SerialEngine() const { return m_serial; }

    // --- CommReceiver
    void OnCommReply(const QByteArray& reply, const CCmdHeaderData& command) override;
    void OnSerialStatus(const QString& text, int code) override;
    void OnTcpServerStatus(const QString& text, int code) override;
    void OnTcpClientStatus(const QString& text, int code) override;

private:
    // The host to report to, or null when replies and statuses are to be dropped.
    CommHost* Host() const { return m_retired ? nullptr : &m_host; }
    void OnRealtimeReply(CommHost& host, const QByteArray& bytes);
    void DeliverRealtime(CommHost& host, const ICDeviceType& driver, const QByteArray& bytes, COneData& sample);
    void OnHistoryReply(CommHost& host, const QByteArray& bytes, const CCmdHeaderData& command);
    // A history batch is kept: the download goes on (`more`) or is finished.
    void OnHistoryStored(QObject* requester, bool more);
    void OnParamReply(CommHost& host, const QByteArray& bytes, const CCmdHeaderData& command);
    void OnRawReply(const QByteArray& bytes, const CCmdHeaderData& command);
    // What a status does besides being shown and given to the tray balloon.
    static constexpr int kTreeUnchanged = -1;
    struct StatusHandling
    {
        bool known = false;        // an unknown code only clears the balloon
        bool log = false;
        int tree = kTreeUnchanged; // else the online state (0 or 1) for the tree
        bool emptyData = false;    // real-time and history buffers
        bool emptyParam = false;
    };
    void OnTcpStatus(const QString& text, int code, bool client);
    void HandleStatus(const QString& shown, const StatusHandling& handling);
    void SetTreeCommState(CommHost& host, bool online);
    // "[name] text" as the language writes it; `blank` keeps the blank the
    // Chinese line has after the bracket on some paths (the English always has it).
    QString StationLine(const QString& text, bool blank) const;
    // "[name] first: second" from two string ids, likewise.
    QString DownloadText(unsigned int first, unsigned int second, bool blank) const;

    CommHost& m_host;
    CCommBkpDlg* m_serial;
    CCommTcpSvrDlg* m_server = nullptr;
    CCommTcpClientDlg* m_client = nullptr;
    std::optional<ChannelTimings> m_timings;   // for a channel made later
    bool m_retired = false;
    // The station's real-time sample. A decode writes only what the type's
    // reply carries, so the sample is made afresh when the type changes.
    COneData m_realtimeSample;
    const ICDeviceType* m_sampleType = nullptr;
    bool m_handingOver = false; // m_realtimeSample is being handed to the host
    bool m_historyWaiting = false; // a history batch was handed over and is not kept yet
};
