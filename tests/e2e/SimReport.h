#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// What the simulated stations handed out, read from the simulator's report
// file (corvane_stationsim --report): per station, the history batches its
// logger gave away and its real-time replies, each with the moment it went.
struct SimReport
{
    struct Batch
    {
        int number = 0;
        int records = 0;
        QDateTime first;   // the records follow a minute apart
        qint64 ms = 0;
    };
    struct Reply
    {
        int number = 0;    // the reply's running number, also its first word
        qint64 ms = 0;
    };
    struct Station
    {
        QList<Batch> batches;
        QList<Reply> replies;
        qint64 lastEndMs = 0;   // the last time the logger said it was empty
    };

    QList<Station> stations;

    // An empty report (no station) when the file cannot be read.
    static SimReport Read(const QString& path, int stations);

    // Batches handed out after the moment, by station.
    int BatchesAfter(int station, qint64 ms) const;
    int FewestBatchesAfter(qint64 ms) const;
    // Whether every station said, after the moment, that its logger is empty.
    bool AllEndedAfter(qint64 ms) const;
    // "station 1: B batches, R replies; …"
    QString Summary() const;
};
