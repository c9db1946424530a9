#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace HovrandData {

// Typed hexadecimal: groups of two digits and one separator of any kind; the
// number of bytes is the text's length divided by 3, rounded.
enum class HexParse { Ok, Illegal, Empty };
HexParse ParseHex(const QString& text, QByteArray& out);

// "05 A0 " for the bytes 0x05, 0xA0.
QString HexText(const QByteArray& bytes);

// One receive-log entry: time, two spaces, the data, CR LF.
QString LogEntry(const QTime& time, const QByteArray& bytes, bool hexMode);

// A peer's address as a person reads it: an IPv4 peer of the dual-stack socket
// ("::ffff:10.0.0.5") as plain IPv4 ("10.0.0.5").
QString PeerText(const QHostAddress& address);

} // namespace HovrandData

// The terminal's sockets: a TCP server that keeps one client (a newcomer
// replaces it) or a UDP endpoint whose peer is the sender of the last
// datagram. Widget-free; the form shows what it reports.
class HovrandTerminal : public QObject
{
    Q_OBJECT

public:
    enum class Transport { Tcp, Udp };
    enum class SendResult { Nothing, Sent, IllegalHex, NoUdpPeer, NoTcpClient, InputError };

    explicit HovrandTerminal(QObject* parent = nullptr);
    ~HovrandTerminal() override;

    void SetClock(std::function<QTime()> clock) { m_clock = std::move(clock); }
    void SetHexMode(bool hex) { m_hex = hex; }
    bool HexMode() const { return m_hex; }

    // Start or switch: false after a message when the port cannot be taken
    // (every socket is then closed).
    bool Start(Transport transport, quint16 port);
    Transport CurrentTransport() const { return m_transport; }
    // Stops listening and drops the client: nothing on this computer answers
    // the port any more.
    void Stop();
    bool Listening() const;

    SendResult Send(const QString& text);
    // The bytes a text stands for in the current display mode (sends nothing).
    HovrandData::HexParse Encode(const QString& text, QByteArray& out) const;

    QString StatusText() const { return m_status; }
    QHostAddress UdpPeer() const { return m_udpPeer; }
    quint16 UdpPeerPort() const { return m_udpPeerPort; }
    quint16 ListeningPort() const;
    bool HasTcpClient() const;

    void CloseAll();

signals:
    void logAppended(const QString& entry);
    void statusChanged(const QString& text);
    void peerChanged(const QString& address, quint16 port);

private:
    void SetStatus(const QString& text);
    void OnNewConnection();
    void OnTcpData();
    void OnUdpData();
    void Log(const QByteArray& bytes, const QHostAddress& from, quint16 port, const QString& service);
    QString ServiceText() const;

    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_client;
    QUdpSocket* m_udp = nullptr;
    Transport m_transport = Transport::Tcp;
    QHostAddress m_udpPeer;
    quint16 m_udpPeerPort = 0;
    QString m_status;
    bool m_hex = true;
    std::function<QTime()> m_clock;
};
