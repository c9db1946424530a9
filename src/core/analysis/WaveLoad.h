#pragma once

#include "core/analysis/LineChart.h"
#include "core/storage/DbConnectionSettings.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <vector>

class DbConnection;
class WorkGuard;

// What the element curve reads: one value column of one station from one data
// table, both ends of the span included.
struct WaveQuery
{
    QString table;    // dCurrent or dHistory
    int idfac = 0;
    QString column;   // e1 … e16
    QDateTime from;
    QDateTime to;
};

// The samples of the query in time order, every row as it is stored (the
// missing value included: the chart leaves it out). Runs on any thread over a
// connection of that thread; false with error. A set cancel flag ends the read
// early with an error.
bool LoadWave(DbConnection& conn, const WaveQuery& query, std::vector<tagWavePoint>& out, QString& error,
              const std::atomic<bool>* cancel = nullptr);

// The same over a connection of its own that `work` guards, for a worker
// thread; the work's cancel ends it.
bool LoadWave(WorkGuard& work, const DbConnectionSettings& settings, const WaveQuery& query,
              std::vector<tagWavePoint>& out, QString& error);

// "yyyy-MM-dd HH:mm:ss" of a point's time.
QString WavePointTime(const tagWavePoint& point);
