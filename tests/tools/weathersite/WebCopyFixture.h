#pragma once

#include "TempAppDir.h"

#include "tools/weathersite/SiteServer.h"

#include <QByteArray>
#include <QSemaphore>
#include <QString>
#include <QThread>

// A program folder with web copies of three stations: station 1 with two
// real-time rows and a run of history, station 2 (a name full of markup) with
// its own element and no data, station 3 with a missing value.
// Optional: more stations with all 16 channels and one real-time row each
// (numbered from 4 on), and a station kBigStation with 16 channels and a
// minute row for each of bigDays days from kHistoryStart.
class WebCopyFixture
{
public:
    static constexpr int kHistoryRows = 2100;   // one a minute from kHistoryStart
    static constexpr int kBigStation = 1000;
    static const QString kHistoryStart;         // "2024-03-01 00:00:00"
    static const QString kHostileName;

    explicit WebCopyFixture(int moreStations = 0, int bigDays = 0);
    bool isValid() const { return m_valid; }
    QString home() const { return m_dir.path(); }
    ProgramFolder folder() const { return m_dir.folder(); }
    QString dataPath() const { return m_dir.filePath(u"Web/data/dat.db"); }
    QString elementPath() const { return m_dir.filePath(u"Web/data/ele.db"); }
    // SHA-256 of both database files.
    QByteArray Digest() const;

private:
    bool Build(int moreStations, int bigDays);

    TempAppDir m_dir;
    bool m_valid = false;
};

// One HTTP exchange over loopback: sends the bytes, reads until the server
// closes. A chunked body is joined; complete tells whether its last chunk came
// (a body of known length: whether all of it came; else true).
struct HttpReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool complete = false;
    QString text() const { return QString::fromUtf8(body); }
};
// from: the local loopback address to connect from ("127.0.0.2" …), empty for any.
HttpReply HttpExchange(quint16 port, const QByteArray& request, const QString& from = {});
HttpReply HttpGet(quint16 port, const QByteArray& target, const QString& from = {});
// Splits the bytes of a whole response as HttpExchange does.
HttpReply ParseHttpReply(const QByteArray& all);

// A plain socket from the loopback address `from` ("127.0.0.2" …) to 127.0.0.1:port,
// for clients that decide their receive window (receiveBuffer > 0) and how fast
// they read; blocking until connected, or not blocking at all. -1 on failure.
int RawLoopbackSocket(const char* from, quint16 port, int receiveBuffer, bool blocking);

// The server on its own thread, on a free loopback port, so that a blocking
// client cannot stall it.
class ServerThread : public QThread
{
public:
    ServerThread(QString home, int language, SiteServer::Limits limits);
    ~ServerThread() override;
    quint16 Start();

protected:
    void run() override;

private:
    QString m_home;
    int m_language;
    SiteServer::Limits m_limits;
    quint16 m_port = 0;
    QSemaphore m_ready;
};
