#pragma once

#include "tools/weathersite/SitePages.h"
#include "tools/weathersite/WebCopies.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A small read-only HTTP/1.1 server for the site's pages: GET and HEAD, one
// request per connection. A request head larger than the limit, a client that
// stays silent past the idle time and connections beyond the cap are cut off,
// so a browser or a scanner can hold no more than a bounded share of the host.
// GUI-thread (event-loop) object.
class SiteServer : public QObject
{
    Q_OBJECT

public:
    struct Limits {
        int maxHeadBytes = 8192;
        int idleMilliseconds = 10000;
        int maxConnections = 64;
    };

    SiteServer(const QString& programFolder, int language, QObject* parent = nullptr);

    bool Listen(const QHostAddress& address, quint16 port);
    QString ErrorString() const { return m_server.errorString(); }
    quint16 Port() const { return m_server.serverPort(); }
    void SetLimits(const Limits& limits) { m_limits = limits; }

    // The head of one request: its method and target, or false when it is no request.
    static bool ParseRequestLine(const QByteArray& head, QByteArray& method, QByteArray& target);
    // The bytes sent for a response (without body for HEAD).
    static QByteArray Serialize(const SiteResponse& response, bool withBody);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Send(QTcpSocket* socket, const SiteResponse& response, bool withBody);

    QTcpServer m_server;
    WebCopies m_copies;
    SitePages m_pages;
    Limits m_limits;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
