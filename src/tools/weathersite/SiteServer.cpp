#include "tools/weathersite/SiteServer.h"

#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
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

} // namespace

SiteServer::SiteServer(const QString& programFolder, int language, QObject* parent)
    : QObject(parent)
    , m_copies(programFolder, language)
    , m_pages(m_copies, language)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SiteServer::OnNewConnection);
}

bool SiteServer::Listen(const QHostAddress& address, quint16 port)
{
    m_server.setMaxPendingConnections(m_limits.maxConnections);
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
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + Reason(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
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
    if (withBody)
        out += response.body;
    return out;
}

void SiteServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_pending.size() >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(m_limits.idleMilliseconds, socket, [this, socket] {
            m_pending.remove(socket);
            socket->abort();
            socket->deleteLater();
        });
    }
}

void SiteServer::OnReadyRead(QTcpSocket* socket)
{
    const auto it = m_pending.find(socket);
    if (it == m_pending.end()) {
        socket->readAll();   // answered already; the rest is not read
        return;
    }
    it->append(socket->read(m_limits.maxHeadBytes + 1 - it->size()));
    const QByteArray& head = *it;
    const bool complete = head.contains("\r\n\r\n") || head.contains("\n\n");
    if (!complete) {
        if (head.size() > m_limits.maxHeadBytes) {
            m_pending.erase(it);
            Send(socket, Plain(431), true);
        }
        return;
    }
    QByteArray method;
    QByteArray target;
    const bool ok = ParseRequestLine(head, method, target);
    m_pending.erase(it);
    if (!ok) {
        Send(socket, Plain(400), true);
        return;
    }
    Send(socket, m_pages.Handle(method, target), method != "HEAD");
}

void SiteServer::Send(QTcpSocket* socket, const SiteResponse& response, bool withBody)
{
    socket->write(Serialize(response, withBody));
    socket->disconnectFromHost();
}
