#pragma once

#include "core/acquisition/channels/TcpChannel.h"

#include <QAbstractSocket>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// The channel of a station that connects to the host (a GPRS data unit): it
// listens on the station's port and serves one connection; a new connection
// replaces the one served, which may be dead without the host knowing. A
// history request that times out is followed by up to three re-read requests,
// and a late answer still counts as the history reply.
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
    // Whether the served connection has TCP keep-alive on (read from the socket).
    bool HasKeepAlive() const;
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
    void OnReadyRead();
    void OnError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void ConnectionEnded(const QString& text);
    void DropConnection();
    QString PortText() const { return QString::number(m_tcpPort); }
    QString PeerText() const;

    void OnRereadTick();
    void OnRereadWaitOver();
    void StopRereading();

    QTcpServer* m_server = nullptr;
    QTcpSocket* m_connection = nullptr;
    QTimer m_listen;      // starts listening from the event loop
    QTimer m_reread;      // the next re-read request
    QTimer m_rereadWait;  // how long the answer to the last one may take
    CCmdHeaderData m_saved;
    bool m_acceptRunning = false;
    bool m_historyPending = false;
    bool m_rereadState = false;
    int m_rereadCount = 1;
};
