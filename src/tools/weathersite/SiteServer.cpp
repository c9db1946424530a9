#include "tools/weathersite/SiteServer.h"

#include "tools/weathersite/SiteWorkers.h"

#include "core/common/IniFile.h"

#include <QTcpSocket>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A download is asked for its next piece once less than this waits to be sent:
// what a download holds is this and one piece.
constexpr qint64 kLowWater = 128 * 1024;
constexpr qint64 kReadBuffer = 16 * 1024;
// The system's own buffer of a connection, fixed rather than grown to megabytes
// for a client that does not read: enough to keep a distant browser busy.
constexpr int kSendBuffer = 256 * 1024;

QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

SiteResponse Plain(int status)
{
    SiteResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = Reason(status) + '\n';
    return r;
}

// framing: the header that tells where the body ends.
QByteArray Head(const SiteResponse& response, const QByteArray& framing)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + Reason(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    if (!framing.isEmpty())
        out += framing + "\r\n";
    out += "Server: corvane-weathersite\r\n"
           "Connection: close\r\n"
           "Cache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
           "form-action 'self'; frame-ancestors 'none'\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    return out;
}

// An IPv4 peer counts as one address however the socket reports it.
QString AddressKey(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 value = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(value).toString() : address.toString();
}

} // namespace

struct SiteServer::Connection
{
    enum class State { Head, Working, Sending };

    quint64 id = 0;
    QTcpSocket* socket = nullptr;
    QTimer* timer = nullptr;        // the head deadline, then the idle limit
    QString address;
    QByteArray head;
    State state = State::Head;
    bool withBody = true;
    bool chunked = false;           // HTTP/1.1: a download's end is marked
    bool csvSlot = false;
    bool finishing = false;
    bool pieceAsked = false;
    std::optional<CsvCursor> cursor;
};

SiteServer::SiteServer(const ProgramFolder& folder, int language, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_language(language)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SiteServer::OnNewConnection);
}

SiteServer::~SiteServer()
{
    // No worker may post to this object while its members go.
    m_pageWorkers.reset();
    m_csvWorkers.reset();
}

SiteServer::Limits SiteServer::ConfiguredLimits(const ProgramFolder& folder)
{
    Limits limits;
    const int perAddress =
        IniFile(folder.Path(u"Lang/control.ini")).ReadInt(u"Web", u"PerAddress", limits.maxPerAddress);
    if (perAddress >= 1 && perAddress <= limits.maxConnections)
        limits.maxPerAddress = perAddress;
    return limits;
}

bool SiteServer::Listen(const QHostAddress& address, quint16 port)
{
    if (!m_pageWorkers) {
        m_pageWorkers = std::make_unique<SiteWorkers>(m_folder, m_language, std::max(1, m_limits.pageThreads));
        m_csvWorkers = std::make_unique<SiteWorkers>(m_folder, m_language, std::max(1, m_limits.csvThreads));
    }
    m_server.setListenBacklogSize(128);
    return m_server.listen(address, port);
}

bool SiteServer::ParseRequestLine(const QByteArray& head, QByteArray& method, QByteArray& target)
{
    qsizetype end = head.indexOf('\n');
    if (end < 0)
        end = head.size();
    const QByteArray line = head.left(end).trimmed();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || parts[0].isEmpty() || parts[1].isEmpty())
        return false;
    method = parts[0];
    target = parts[1];
    return true;
}

QByteArray SiteServer::Serialize(const SiteResponse& response, bool withBody)
{
    QByteArray out = Head(response, "Content-Length: " + QByteArray::number(response.body.size()));
    if (withBody)
        out += response.body;
    return out;
}

SiteServer::Connection* SiteServer::Find(quint64 id)
{
    const auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

void SiteServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const QString address = AddressKey(socket->peerAddress());
        if (int(m_connections.size()) >= m_limits.maxConnections
            || m_perAddress.value(address) >= m_limits.maxPerAddress) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto c = std::make_unique<Connection>();
        const quint64 id = m_nextId++;
        c->id = id;
        c->socket = socket;
        c->address = address;
        socket->setReadBufferSize(kReadBuffer);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBuffer);
        c->timer = new QTimer(socket);
        c->timer->setSingleShot(true);
        connect(c->timer, &QTimer::timeout, this, [this, id] { Drop(id); });
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { OnReadyRead(id); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] { OnBytesWritten(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { Drop(id); });
        // The whole head must come within this, however slowly its bytes trickle in.
        c->timer->start(m_limits.headMilliseconds);
        ++m_perAddress[address];
        m_connections.emplace(id, std::move(c));
        if (socket->bytesAvailable() > 0)
            OnReadyRead(id);
    }
}

void SiteServer::OnReadyRead(quint64 id)
{
    Connection* c = Find(id);
    if (!c)
        return;
    QTcpSocket* socket = c->socket;
    if (c->state != Connection::State::Head) {
        socket->skip(socket->bytesAvailable());   // one request per connection: the rest is not read
        return;
    }
    c->head.append(socket->read(m_limits.maxHeadBytes + 1 - c->head.size()));
    const bool complete = c->head.contains("\r\n\r\n") || c->head.contains("\n\n");
    if (!complete) {
        if (c->head.size() > m_limits.maxHeadBytes)
            Reply(*c, Plain(431));
        return;
    }
    socket->skip(socket->bytesAvailable());
    QByteArray method;
    QByteArray target;
    if (!ParseRequestLine(c->head, method, target)) {
        Reply(*c, Plain(400));
        return;
    }
    const QByteArray line = c->head.left(c->head.indexOf('\n')).trimmed();
    c->chunked = !line.endsWith("HTTP/1.0");
    c->withBody = method != "HEAD";
    c->head.clear();
    c->timer->stop();   // the server's turn: time spent here is not the client's
    c->state = Connection::State::Working;

    const bool download = (method == "GET" || method == "HEAD") && SitePages::IsDownload(target);
    if (download
        && (m_csvStreams >= m_limits.maxCsvStreams
            || m_csvPerAddress.value(c->address) >= m_limits.maxCsvPerAddress)) {
        Reply(*c, SitePages::DownloadsBusy(m_language));
        return;
    }
    if (download) {
        c->csvSlot = true;
        ++m_csvStreams;
        ++m_csvPerAddress[c->address];
    }
    const bool info = (method == "GET" || method == "HEAD") && SitePages::IsInfo(target);
    std::optional<WebCopies::Version> asked;
    if (info && InfoUnchanged(asked)) {
        Reply(*c, m_info);
        return;
    }
    (download ? m_csvWorkers : m_pageWorkers)->Post([this, id, method, target, info, asked](SitePages& pages) {
        const SiteResponse response = pages.Handle(method, target);
        QMetaObject::invokeMethod(
            this, [this, id, response, info, asked] { OnAnswer(id, response, info, asked); }, Qt::QueuedConnection);
    });
}

bool SiteServer::InfoUnchanged(std::optional<WebCopies::Version>& now)
{
    if (!m_probe)
        m_probe = std::make_unique<WebCopies>(m_folder, m_language, false);
    WebCopies::Version version;
    if (!m_probe->Open() || !m_probe->ReadVersion(version))
        return false;
    now = version;
    return m_infoVersion && *m_infoVersion == version;
}

void SiteServer::OnAnswer(quint64 id, const SiteResponse& response, bool info,
                          const std::optional<WebCopies::Version>& asked)
{
    // The worker read the copies after they stood at `asked`: its page is no
    // older than that. A change since then shows as another version next time.
    if (info) {
        m_infoVersion.reset();
        if (response.status == 200 && asked) {
            m_infoVersion = asked;
            m_info = response;
        }
    }
    if (Connection* c = Find(id))
        Reply(*c, response);
}

void SiteServer::Reply(Connection& c, const SiteResponse& response)
{
    c.state = Connection::State::Sending;
    c.timer->start(m_limits.idleMilliseconds);
    if (!response.csv) {
        // Head and body apart: a large page is not copied once more to be joined.
        c.socket->write(Head(response, "Content-Length: " + QByteArray::number(response.body.size())));
        if (c.withBody)
            c.socket->write(response.body);
        Finish(c);
        return;
    }
    // A download's length is known only at its end: chunks mark it for HTTP/1.1,
    // the closing of the connection for HTTP/1.0.
    c.socket->write(Head(response, c.chunked ? QByteArray("Transfer-Encoding: chunked") : QByteArray()));
    if (!c.withBody) {
        Finish(c);
        return;
    }
    c.cursor = response.csv;
    WriteBody(c, response.body);
    Pump(c);
}

void SiteServer::WriteBody(Connection& c, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (c.chunked)
        c.socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else
        c.socket->write(bytes);
}

void SiteServer::Pump(Connection& c)
{
    if (!c.cursor || c.pieceAsked || c.finishing)
        return;
    if (c.cursor->done) {
        c.cursor.reset();
        if (c.chunked)
            c.socket->write("0\r\n\r\n");
        Finish(c);
        return;
    }
    if (c.socket->bytesToWrite() >= kLowWater)
        return;
    c.pieceAsked = true;
    const quint64 id = c.id;
    m_csvWorkers->Post([this, id, cursor = *c.cursor](SitePages& pages) {
        CsvCursor next = cursor;
        QByteArray bytes;
        const bool ok = pages.CsvPiece(next, bytes);
        QMetaObject::invokeMethod(
            this, [this, id, bytes, next, ok] { OnPiece(id, bytes, next, ok); }, Qt::QueuedConnection);
    });
}

void SiteServer::OnPiece(quint64 id, const QByteArray& bytes, const CsvCursor& cursor, bool ok)
{
    Connection* c = Find(id);
    if (!c)
        return;
    c->pieceAsked = false;
    if (!ok) {
        // Cut without the closing chunk, so that the client sees the download is incomplete.
        Drop(id);
        return;
    }
    WriteBody(*c, bytes);
    c->cursor = cursor;
    if (!c->timer->isActive())
        c->timer->start(m_limits.idleMilliseconds);
    Pump(*c);
}

void SiteServer::OnBytesWritten(quint64 id)
{
    Connection* c = Find(id);
    if (!c || c->state != Connection::State::Sending)
        return;
    // The client took bytes: the idle time starts again. While it waits for
    // the next piece with nothing left to take, the wait is the server's.
    if (c->pieceAsked && c->socket->bytesToWrite() == 0)
        c->timer->stop();
    else
        c->timer->start(m_limits.idleMilliseconds);
    Pump(*c);
}

void SiteServer::Finish(Connection& c)
{
    if (c.finishing)
        return;
    c.finishing = true;
    ReleaseCsvSlot(c);
    // Closes once everything is sent; may drop the connection at once.
    c.socket->disconnectFromHost();
}

void SiteServer::ReleaseCsvSlot(Connection& c)
{
    if (!c.csvSlot)
        return;
    c.csvSlot = false;
    --m_csvStreams;
    if (--m_csvPerAddress[c.address] <= 0)
        m_csvPerAddress.remove(c.address);
}

void SiteServer::Drop(quint64 id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    const std::unique_ptr<Connection> c = std::move(it->second);
    m_connections.erase(it);
    if (--m_perAddress[c->address] <= 0)
        m_perAddress.remove(c->address);
    ReleaseCsvSlot(*c);
    c->socket->disconnect(this);
    c->timer->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
}
