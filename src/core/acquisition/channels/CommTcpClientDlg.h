#pragma once

#include "core/acquisition/channels/TcpChannel.h"

#include <QAbstractSocket>
#include <QTimer>

class QTcpSocket;

// The channel of a station that the host reaches by connecting to it. It
// keeps the connection up for as long as it runs: after a failure or a loss it
// tries again after the reconnect delay (3 s). A connection attempt lasts at
// most the station's time-out (the system's own limit is about two minutes).
class CCommTcpClientDlg : public TcpChannel
{
    Q_OBJECT

public:
    explicit CCommTcpClientDlg(CommReceiver* owner, QObject* parent = nullptr);
    ~CCommTcpClientDlg() override;

    void SetParams(int tcpPort, const QString& ipAddress, int timeoutMs);
    const QString& IpAddress() const { return m_ipAddress; }

    // Starts connecting (from the event loop, so the first status comes after
    // the call). Always true: there is no thread that could fail to start.
    bool StartConnectThread();
    // Closes the connection, ends the reconnecting, reports 409 when it ran
    // and forgets every waiting command; nothing is reported afterwards.
    bool Stop();

    bool IsConnected() const { return m_link == Link::Up; }

private:
    enum class Link { Down, Connecting, Up };

    void Report(const QString& text, int code) const override;
    QString WriteFrame(const QByteArray& frame) override;
    QString SendFailedText(const QString& error) const override;

    void Connect();
    void OnConnected();
    void OnConnectTimeout();
    void OnReadyRead();
    void OnError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    // The connection attempt failed or the link was lost: try again later.
    void LinkDown(const QString& text, int code);
    void DropSocket();
    QString PortText() const { return QString::number(m_tcpPort); }
    QString LinkName() const;

    QString m_ipAddress;
    QTcpSocket* m_socket = nullptr;
    QTimer m_connect;         // the next connection attempt
    QTimer m_connectTimeout;  // ends an attempt that takes longer than the time-out
    Link m_link = Link::Down;
    bool m_connectRunning = false;
};
