#pragma once

#include "core/acquisition/OneData.h"
#include "core/storage/DbConnection.h"

#include <QList>
#include <QString>

class StationLookup;

// Stores the history batches of every station: each valid record as a dHistory
// row in the data database and in its web copy, and for evaporation stations its
// eight status flags as a dHzdzfz row in the data database. A batch is one
// transaction per database; a row the database refuses is logged and left out,
// and the rest of the batch is stored. GUI thread.
class HistoryStore
{
public:
    static constexpr int kEvaporationStation = 9;

    explicit HistoryStore(const StationLookup& stations);
    ~HistoryStore();

    // Open the two connections; a failure is shown under the operation's caption
    // and leaves that database without history (logged per batch).
    bool SetDBConn(const DbConnectionSettings& data);
    bool SetWebDBConn(const DbConnectionSettings& web);

    // One parsed batch of station FacIndex; records without a valid time are skipped.
    void StoreHistoryRecords(int FacIndex, const QList<COneData>& batch);

    // One row each, inside the batch's transaction; false (logged) when refused.
    bool InsertHistoryRecord(const double values[16], const int decimals[16], int FacIndex,
                             const QString& timeText);
    bool InsertWebHistoryRecord(const double values[16], const int decimals[16], int FacIndex,
                                const QString& timeText);
    bool InsertStatusRecord(const COneData& record, int FacIndex, const QString& timeText);

    // Rows refused since the store was made (both databases).
    int FailedRows() const { return m_failedRows; }

private:
    struct Target
    {
        DbConnection conn;
        QString description;
        bool inBatch = false;
        // Next row ids of the batch, per table (SQLite files hand them out here);
        // -1 where the table has none.
        qint64 nextIdm[2] = {-1, -1};
        bool failing = false;
    };

    bool Open(Target& target, const DbConnectionSettings& settings, bool web, const QString& caption);
    bool BeginBatch(Target& target);
    void EndBatch(Target& target);
    bool InsertRow(Target& target, int table, int FacIndex, const QString& timeText, const QVariantList& values);
    void LogFailure(Target& target, const QString& table, int FacIndex, const QString& timeText);

    const StationLookup& m_stations;
    Target m_local;
    Target m_web;
    int m_failedRows = 0;
};
