#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QString>

#include <utility>

// What an earlier run that could not reach the server left in the program
// folder's spool: the program's own writer on the folder, its data database
// stopped, handed real-time passes of 1,000 rows and, after each, history
// batches of 100 records until the spool holds `bytes`. The rows are of
// 2001, which no simulated station hands out, spread over `stations`.
struct EarlierSpool
{
    qint64 realtime = 0;
    qint64 history = 0;
    qint64 bytes = 0;

    static EarlierSpool Make(const QString& home, const DbConnectionSettings& stopped, qint64 bytes, int stations,
                             int batchesPerPass);

    // Whether the database holds every spooled reading once, and nothing more of 2001.
    bool StoredOnce(const DbConnectionSettings& db) const;
    // "rows, distinct readings" of 2001 in dCurrent and dHistory, for messages.
    static QString Stored(const DbConnectionSettings& db);
    // The rows of 2001 in both tables and the readings among them, -1 when they cannot be counted.
    static std::pair<qint64, qint64> StoredCounts(const DbConnectionSettings& db);
};
