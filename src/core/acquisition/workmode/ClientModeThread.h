#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>

class CLogFile;
class QTcpSocket;
class WorkModeFrame;

// The client side of the work modes: connects to the host at the [WorkMode]
// address and port and treats every relay frame it receives like a record of
// its own stations. It runs on the GUI thread's event loop. There is no
// automatic reconnection: the operator starts it again.
class ClientModeThread : public QObject
{
    Q_OBJECT

public:
    // Received text kept while waiting for the end of a frame; a legal frame
    // is at most about 5 KiB even with every value at the limit of a double.
    static constexpr qsizetype kReceiveCap = 8 * 1024;

    ClientModeThread(WorkModeFrame& frame, CLogFile& log, QObject* parent = nullptr);
    ~ClientModeThread() override;

    // Starts connecting (status of station 1 tells how it goes). False, and
    // nothing done, while a connection is being made or held; false too for a
    // port outside 1 ... 65535, which fails at once.
    bool Start(const QString& ip, int port);
    // Closes the connection to the host, as a changed address or port asks.
    void Stop();
    // From Start until the connection ends.
    bool IsRunning() const { return m_bClientRunning; }
    bool IsConnected() const { return m_connected; }

    // Takes received bytes: every complete frame among them is delivered in
    // order, an incomplete one waits for the rest.
    void ParseHostFrame(QByteArrayView bytes);
    // Received bytes waiting for the end of their frame.
    qsizetype PendingBytes() const { return m_accum.size(); }
    // Frames dropped because a field was not a well-formed number.
    qint64 DroppedFrames() const { return m_droppedFrames; }
    // How often a connected client tells the host it is still there.
    static constexpr int kKeepAliveMs = 20 * 1000;
    void SetKeepAliveMs(int ms) { m_keepAliveMs = ms; }

private:
    void OnConnected();
    void OnReadyRead();
    void ReadAll(QTcpSocket& socket);
    void OnError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void End(const QString& statusText, const QString& message, bool drain);
    void Deliver(QByteArrayView body);

    WorkModeFrame& m_frame;
    CLogFile& m_log;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_accum;
    qint64 m_droppedFrames = 0;
    QTimer m_keepAlive;
    int m_keepAliveMs = kKeepAliveMs;
    bool m_bClientRunning = false;
    bool m_connected = false;
};
