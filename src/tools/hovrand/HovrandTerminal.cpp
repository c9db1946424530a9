/*
 * Turns typed text into bytes and bytes into log lines, and runs the terminal's sockets.
 * HovrandData holds the pure conversions. HovrandTerminal owns a TCP server with one kept client
 * and a UDP socket; Start opens one of the two on every interface. Incoming data from either path
 * goes through Log, which emits logAppended, peerChanged and statusChanged for the form. Send
 * encodes with Encode in the current mode and writes to the TCP client or to the last UDP sender,
 * returning a SendResult that the form turns into messages.
 */
#include "tools/hovrand/HovrandTerminal.h"

#include "tools/hovrand/HovrandTexts.h"

#include "core/common/GbkText.h"
#include "core/common/MessageBox.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace HovrandTexts;

namespace HovrandData {

// Reads two digits at each third position and never looks at the separators. The byte count is
// length/3 rounded: "05 A0" (5 characters) gives 2 bytes, "05" gives 1, a lone "0" gives 0 and so
// Empty, and "05 A" gives 1 and drops the trailing A. Lowercase digits pass through toUpper.
HexParse ParseHex(const QString& text, QByteArray& out)
{
    out.clear();
    const auto count = static_cast<qsizetype>(std::lround(static_cast<double>(text.size()) / 3.0));
    if (count == 0)
        return HexParse::Empty;
    for (qsizetype i = 0; i < count; ++i) {
        const QString pair = text.mid(3 * i, 2).toUpper();
        bool ok = pair.size() == 2;
        for (const QChar c : pair)
            ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
        // A bad pair clears the bytes already made, so the caller never sees a partial result.
        if (!ok) {
            out.clear();
            return HexParse::Illegal;
        }
        out.append(static_cast<char>(pair.toUInt(nullptr, 16)));
    }
    return HexParse::Ok;
}

QString HexText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (const char b : bytes)
        text += QString::number(static_cast<unsigned char>(b), 16).toUpper().rightJustified(2, u'0') + u' ';
    return text;
}

QString LogEntry(const QTime& time, const QByteArray& bytes, bool hexMode)
{
    // Text mode decodes the bytes as GBK; hex mode lists them as HexText does.
    return time.toString(u"HH:mm:ss"_s) + u"  "_s + (hexMode ? HexText(bytes) : DecodeGbk(bytes)) + u"\r\n"_s;
}

QString PeerText(const QHostAddress& address)
{
    bool v4 = false;
    // v4 is set for IPv4 and IPv4-mapped addresses; any other IPv6 peer is shown as it is.
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toString() : address.toString();
}

} // namespace HovrandData

using namespace HovrandData;

HovrandTerminal::HovrandTerminal(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_udp(new QUdpSocket(this))
    , m_status(Text(IDS_STOPPED))
    , m_clock([] { return QTime::currentTime(); })
{
    connect(m_server, &QTcpServer::newConnection, this, &HovrandTerminal::OnNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        // The listening socket broke: it listens again at once.
        const quint16 port = m_server->serverPort();
        m_server->close();
        m_server->listen(QHostAddress::Any, port);
        PostMessageBox(Text(IDS_CLIENT_GONE), Text(IDS_TITLE), MB_OK | MB_ICONINFORMATION);
    });
    connect(m_udp, &QUdpSocket::readyRead, this, &HovrandTerminal::OnUdpData);
}

HovrandTerminal::~HovrandTerminal()
{
    CloseAll();
}

void HovrandTerminal::CloseAll()
{
    m_server->close();
    m_udp->close();
    if (m_client) {
        // abort drops the connection without sending what is still queued; the QPointer empties
        // once the deferred delete runs.
        m_client->abort();
        m_client->deleteLater();
    }
}

void HovrandTerminal::Stop()
{
    CloseAll();
    // An empty address with port 0 tells the form to clear its peer fields.
    emit peerChanged(QString(), 0);
    SetStatus(Text(IDS_STOPPED));
}

bool HovrandTerminal::Listening() const
{
    // Start closes both sockets before it opens one, so at most one of these is true after it.
    return m_server->isListening() || m_udp->state() == QAbstractSocket::BoundState;
}

quint16 HovrandTerminal::ListeningPort() const
{
    return m_transport == Transport::Tcp ? m_server->serverPort() : m_udp->localPort();
}

bool HovrandTerminal::HasTcpClient() const
{
    // m_client is empty once a disconnected client has deleted itself, and it can still hold a
    // client that is no longer connected.
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

QString HovrandTerminal::ServiceText() const
{
    return Text(m_transport == Transport::Tcp ? IDS_TCP_STARTED : IDS_UDP_STARTED);
}

void HovrandTerminal::SetStatus(const QString& text)
{
    m_status = text;
    emit statusChanged(text);
}

bool HovrandTerminal::Start(Transport transport, quint16 port)
{
    // The transport is recorded even when the listen below fails.
    m_transport = transport;
    emit peerChanged(QString(), 0);
    // An accepted TCP client stays connected through both switches.
    m_server->close();
    m_udp->close();
    bool ok = false;
    // The error is taken right after the attempt, before CloseAll runs.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    if (transport == Transport::Tcp) {
        ok = m_server->listen(QHostAddress::Any, port);
        error = m_server->serverError();
    } else {
        ok = m_udp->bind(QHostAddress::Any, port);
        error = m_udp->error();
    }
    if (ok) {
        SetStatus(ServiceText());
        return true;
    }
    // A failed start also drops the TCP client, so nothing stays open and Listening reports false.
    CloseAll();
    SetStatus(Text(IDS_STOPPED));
    ShowMessage(Text(error == QAbstractSocket::AddressInUseError ? IDS_PORT_IN_USE : IDS_OTHER_ERROR),
                Text(IDS_ATTENTION), MB_OK | MB_ICONWARNING);
    return false;
}

void HovrandTerminal::OnNewConnection()
{
    // Drains every pending connection; when several wait, each replaces the one before, so only
    // the last one stays.
    while (QTcpSocket* incoming = m_server->nextPendingConnection()) {
        if (m_client) {
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = incoming;
        connect(incoming, &QTcpSocket::readyRead, this, &HovrandTerminal::OnTcpData);
        // A client that goes away deletes itself, which empties m_client.
        connect(incoming, &QTcpSocket::disconnected, incoming, &QObject::deleteLater);
        incoming->write(Text(IDS_CONNECTED).toLatin1());
        emit peerChanged(PeerText(incoming->peerAddress()), incoming->peerPort());
    }
}

void HovrandTerminal::OnTcpData()
{
    // sender() is the client whose data arrived; a call that does not come from a socket is
    // ignored.
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    Log(socket->readAll(), socket->peerAddress(), socket->peerPort(), Text(IDS_TCP_STARTED));
}

void HovrandTerminal::OnUdpData()
{
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        // Invalid datagrams are skipped without changing the peer.
        if (!datagram.isValid())
            continue;
        // The last sender becomes the destination of every later send.
        if (datagram.senderAddress() != m_udpPeer || datagram.senderPort() != m_udpPeerPort) {
            m_udpPeer = datagram.senderAddress();
            m_udpPeerPort = static_cast<quint16>(datagram.senderPort());
        }
        Log(datagram.data(), m_udpPeer, m_udpPeerPort, Text(IDS_UDP_STARTED));
    }
}

void HovrandTerminal::Log(const QByteArray& bytes, const QHostAddress& from, quint16 port, const QString& service)
{
    // An empty read gives no entry, no peer change and no status.
    if (bytes.isEmpty())
        return;
    emit logAppended(LogEntry(m_clock(), bytes, m_hex));
    emit peerChanged(PeerText(from), port);
    // The first arg fills %1 and %2, the count then takes %3 and the bytes text %4; 12 bytes read
    // as the service, three spaces, the received text, 12, a space and the bytes text.
    SetStatus(u"%1   %2%3 %4"_s.arg(service, Text(IDS_RECEIVED)).arg(bytes.size()).arg(Text(IDS_BYTES)));
}

HexParse HovrandTerminal::Encode(const QString& text, QByteArray& out) const
{
    if (m_hex)
        return ParseHex(text, out);
    out = EncodeGbk(text);
    // Text that encodes to nothing reports Empty, as in hex mode.
    return out.isEmpty() ? HexParse::Empty : HexParse::Ok;
}

HovrandTerminal::SendResult HovrandTerminal::Send(const QString& text)
{
    // Empty text does nothing at all, not even an error.
    if (text.isEmpty())
        return SendResult::Nothing;
    QByteArray bytes;
    switch (Encode(text, bytes)) {
    case HexParse::Illegal:
        emit logAppended(Text(IDS_ILLEGAL_HEX) + u"\r\n"_s);
        return SendResult::IllegalHex;
    case HexParse::Empty:
        return SendResult::InputError;
    case HexParse::Ok:
        break;
    }
    qint64 written = -1;
    if (m_transport == Transport::Tcp) {
        if (!HasTcpClient())
            return SendResult::NoTcpClient;
        written = m_client->write(bytes);
    } else {
        // The UDP peer is known only once a datagram has come in.
        if (m_udpPeer.isNull() || m_udpPeerPort == 0)
            return SendResult::NoUdpPeer;
        written = m_udp->writeDatagram(bytes, m_udpPeer, m_udpPeerPort);
    }
    // A short write, or a failed one returning -1, counts as an input error.
    if (written != bytes.size())
        return SendResult::InputError;
    SetStatus(u"%1   %2%3 %4"_s.arg(ServiceText(), Text(IDS_SENT)).arg(bytes.size()).arg(Text(IDS_BYTES)));
    return SendResult::Sent;
}
