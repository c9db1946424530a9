#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct SimReport;

// One table's rows held against the readings the stations handed out. A
// reading is a key "idfac|..."; its row is the row with that key.
struct Tally
{
    QString table;
    qint64 handedOut = 0;  // readings the stations gave away
    qint64 rows = 0;       // rows in the table
    qint64 stored = 0;     // readings with a row
    qint64 lost = 0;       // readings handed out and stored in no row
    qint64 inFlight = 0;   // of the lost ones: in flight when the program was killed
    qint64 doubled = 0;    // rows beyond the first of their reading
    qint64 foreign = 0;    // rows of no reading handed out
    QStringList examples;  // a few keys lost, doubled or foreign, to name them

    // Nothing lost but what was in flight, nothing twice, nothing made up.
    bool Clean() const { return lost == inFlight && doubled == 0 && foreign == 0; }
    QString Text() const;

    // `handedOut`: every reading, true when it was in flight at a kill.
    static Tally Count(const QString& table, const QHash<QString, bool>& handedOut, const QStringList& rows);
};

// The history records as keys "idfac|yyyy-MM-dd HH:mm:ss" (station i is
// idfac i + 1). With a moment after a kill (before anything was asked again),
// each station's last batch handed out before it was in flight.
QHash<QString, bool> HistoryReadings(const SimReport& report, qint64 inFlightBefore = 0);
// The real-time replies as keys "idfac|running number"; with a moment after a
// kill, each station's last reply before it was in flight.
QHash<QString, bool> RealtimeReadings(const SimReport& report, qint64 inFlightBefore = 0);
