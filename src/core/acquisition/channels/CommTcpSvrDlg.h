#pragma once

#include "core/acquisition/channels/NewcomerLog.h"
#include "core/acquisition/channels/TcpChannel.h"

#include <QAbstractSocket>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// The channel of a station that connects to the host (a GPRS data unit): it
// listens on the station's port and serves one connection. A history request
// that times out is followed by up to three re-read requests, and a late
// answer still counts as the history reply.
//
// A newcomer on the port may be the unit dialling in again after its old link
// died without the host noticing, or a port scan, a stray tool or an intruder.
// Liveness alone decides: when a newcomer arrives or speaks, the link being
// served must prove itself within the station's time-out, by answering the
// command in flight, or the probe (a real-time request) sent at once when none
// is; any bytes from it count. If it does, the newcomer is closed; only if it
// stays silent, ends or fails does the newcomer take its place, and the command
// in flight is written again to it. What a newcomer says before that is no
// answer to anything and is dropped. The probe's answer is a reading like any
// other and goes to the station.
class CCommTcpSvrDlg : public TcpChannel
{
    Q_OBJECT

public:
    // The fixed request that makes a data unit send its history again: address
    // 0, function 3, 0x38, CRC-16/MODBUS low byte first.
    static const QByteArray& RereadFrame();

    explicit CCommTcpSvrDlg(CommReceiver* owner, QObject* parent = nullptr);
    ~CCommTcpSvrDlg() override;

    void SetParams(int tcpPort, int timeoutMs);
    // The real-time request that makes the served link prove itself when a
    // newcomer arrives while no command is in flight; its answer is delivered
    // to the owner as a real-time reply. Without one the link can prove itself
    // only by bytes it sends of its own accord.
    void SetProbe(const QByteArray& frame, int expectedLength);
    void SetTimings(const ChannelTimings& timings);

    // Starts listening (from the event loop, so the first status comes after
    // the call). Always true: there is no thread that could fail to start.
    bool StartAcceptThread();
    // Closes the connection and the listening socket, reports 424 when the
    // channel was listening or serving, and forgets every waiting command.
    bool Stop();

    // Also remembers whether this (the last queued) command reads history.
    bool SendCommand(const QString& caption, const QByteArray& frame, int expectedLength, int type,
                     QObject* requester, QObject* channel);

    bool IsListening() const;
    bool IsConnected() const { return m_connection != nullptr; }
    // A newcomer waits while the served link is asked to prove itself.
    bool HasNewcomer() const { return m_candidate != nullptr; }
    qsizetype PeakReceived() const { return m_cycle.PeakReceived(); }
    // Whether the served connection has TCP keep-alive on (read from the socket).
    bool HasKeepAlive() const;
    // The most bytes a connection holds unread (0 = unbounded).
    qint64 ReadBufferSize() const;
    const NewcomerLog& Newcomers() const { return m_newcomerLog; }
    bool HistoryPending() const { return m_historyPending; }
    bool RereadState() const { return m_rereadState; }
    int RereadCount() const { return m_rereadCount; }

private:
    void Report(const QString& text, int code) const override;
    QString WriteFrame(const QByteArray& frame) override;
    QString SendFailedText(const QString& error) const override;
    void WriteCommand(const CCmdHeaderData& command) override;
    void ReplyTimedOut(const CCmdHeaderData& command) override;
    void ReplyCompleted(const CCmdHeaderData& command) override;

    void Listen();
    void OnNewConnection();
    void Adopt(QTcpSocket* socket);
    void OnReadyRead();
    void OnError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void ConnectionEnded(const QString& text);
    void DropConnection();
    QString PortText() const { return QString::number(m_tcpPort); }
    QString PeerText() const { return PeerText(m_connection); }
    static QString PeerText(const QTcpSocket* socket);
    QString LinkName() const;

    // The served link and a newcomer.
    void TakeNewcomer(QTcpSocket* socket);
    void StartChallenge();
    void LinkProved();
    // The newcomer replaces the served link; `pending` (a command that timed
    // out on the old link) or the command in flight is written to it again.
    void Promote(const CCmdHeaderData* pending = nullptr);
    void OnNewcomerReadyRead();
    // Closes the newcomer and ends the challenge; CloseNewcomer leaves it running.
    void DropNewcomer();
    void CloseNewcomer();

    void OnRereadTick();
    void OnRereadWaitOver();
    void StopRereading();

    QTcpServer* m_server = nullptr;
    QTcpSocket* m_connection = nullptr;
    QTcpSocket* m_candidate = nullptr;  // the newcomer while the link proves itself
    QTimer m_challenge;   // how long the served link has to prove itself
    QByteArray m_probeFrame;
    int m_probeLength = 0;
    bool m_probing = false;  // the probe is the command in flight
    NewcomerLog m_newcomerLog;
    QTimer m_listen;      // starts listening from the event loop
    QTimer m_reread;      // the next re-read request
    QTimer m_rereadWait;  // how long the answer to the last one may take
    CCmdHeaderData m_saved;
    bool m_acceptRunning = false;
    bool m_historyPending = false;
    bool m_rereadState = false;
    int m_rereadCount = 1;
};
