#pragma once

#include "TempAppDir.h"

#include <QByteArray>
#include <QString>

// A program folder with web copies of three stations: station 1 with two
// real-time rows and a run of history, station 2 (a name full of markup) with
// its own element and no data, station 3 with a missing value.
class WebCopyFixture
{
public:
    static constexpr int kHistoryRows = 2100;   // one a minute from kHistoryStart
    static const QString kHistoryStart;         // "2024-03-01 00:00:00"
    static const QString kHostileName;

    WebCopyFixture();
    bool isValid() const { return m_valid; }
    QString home() const { return m_dir.path(); }
    QString dataPath() const { return m_dir.filePath(u"Web/data/dat.db"); }
    QString elementPath() const { return m_dir.filePath(u"Web/data/ele.db"); }
    // SHA-256 of both database files.
    QByteArray Digest() const;

private:
    bool Build();

    TempAppDir m_dir;
    bool m_valid = false;
};

// One HTTP exchange over loopback: sends the bytes, reads until the server closes.
struct HttpReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    QString text() const { return QString::fromUtf8(body); }
};
HttpReply HttpExchange(quint16 port, const QByteArray& request);
HttpReply HttpGet(quint16 port, const QByteArray& target);
