#pragma once

#include "tools/weathersite/SitePages.h"

#include "core/common/ProgramFolder.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <optional>
#include <unordered_map>

class QTcpSocket;
class SiteWorkers;

// A small read-only HTTP/1.1 server for the site's pages: GET and HEAD, one
// request per connection. No client can hold a bounded share of the host for
// long: a few connections per address, a deadline for the whole request head,
// and after it a limit on the time in which the client takes nothing. Pages are
// built by worker threads, downloads by others, piece by piece as the client
// takes them, so a cheap page never waits behind a download and a download
// holds little memory. GUI-thread (event-loop) object.
class SiteServer : public QObject
{
    Q_OBJECT

public:
    struct Limits {
        int maxHeadBytes = 8192;
        int headMilliseconds = 5000;    // from the connection to the end of the request head
        int idleMilliseconds = 10000;   // after the head: time in which nothing moves
        int maxConnections = 512;
        // Connections from one address. It keeps one client from holding the
        // site with connections it never finishes; visitors behind one shared
        // address (NAT, a proxy) share it.
        int maxPerAddress = 8;
        // Downloads at once, in all and from one address; more are told to come
        // back. Each holds at most some hundreds of KiB however slowly it is taken.
        int maxCsvStreams = 32;
        int maxCsvPerAddress = 2;
        int pageThreads = 2;
        int csvThreads = 2;
    };

    SiteServer(const ProgramFolder& folder, int language, QObject* parent = nullptr);
    ~SiteServer() override;

    bool Listen(const QHostAddress& address, quint16 port);
    QString ErrorString() const { return m_server.errorString(); }
    quint16 Port() const { return m_server.serverPort(); }
    // Before Listen.
    void SetLimits(const Limits& limits) { m_limits = limits; }
    // The limits with the program folder's settings: Lang/control.ini [Web]
    // PerAddress (1 up to maxConnections; anything else keeps the default).
    static Limits ConfiguredLimits(const ProgramFolder& folder);

    // The head of one request: its method and target, or false when it is no request.
    static bool ParseRequestLine(const QByteArray& head, QByteArray& method, QByteArray& target);
    // The bytes sent for a response (without body for HEAD).
    static QByteArray Serialize(const SiteResponse& response, bool withBody);

private:
    struct Connection;

    void OnNewConnection();
    void OnReadyRead(quint64 id);
    void OnBytesWritten(quint64 id);
    void OnAnswer(quint64 id, const SiteResponse& response, bool info, const std::optional<WebCopies::Version>& asked);
    bool InfoUnchanged(std::optional<WebCopies::Version>& now);
    void OnPiece(quint64 id, const QByteArray& bytes, const CsvCursor& cursor, bool ok);
    void Reply(Connection& c, const SiteResponse& response);
    void WriteBody(Connection& c, const QByteArray& bytes);
    void Pump(Connection& c);
    void Finish(Connection& c);
    void ReleaseCsvSlot(Connection& c);
    void Drop(quint64 id);
    Connection* Find(quint64 id);

    const ProgramFolder m_folder;
    int m_language;
    QTcpServer m_server;
    Limits m_limits;
    std::unordered_map<quint64, std::unique_ptr<Connection>> m_connections;
    QHash<QString, int> m_perAddress;
    QHash<QString, int> m_csvPerAddress;
    int m_csvStreams = 0;
    quint64 m_nextId = 1;
    // The last info page and where the copies stood, as this thread's own
    // connections saw them, when it was asked for: while they stand there, the
    // page is sent again without a worker.
    std::unique_ptr<WebCopies> m_probe;
    std::optional<WebCopies::Version> m_infoVersion;
    SiteResponse m_info;
    std::unique_ptr<SiteWorkers> m_pageWorkers;
    std::unique_ptr<SiteWorkers> m_csvWorkers;
};
