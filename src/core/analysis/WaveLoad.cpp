/*
 * Reads the stored samples of one value column of one station for the element curve. LoadWave
 * checks the table and column, reads the closed span through YearReader with the single channel,
 * and packs each row's value and time into a tagWavePoint; the second overload opens its own data
 * connection guarded by a WorkGuard and passes the work's cancel flag.
 */
#include "core/analysis/WaveLoad.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DataRows.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"
#include "core/storage/YearReader.h"

using namespace Qt::StringLiterals;

bool LoadWave(DbConnection& conn, const WaveQuery& query, std::vector<tagWavePoint>& out, QString& error,
              const std::atomic<bool>* cancel)
{
    out.clear();
    YearReader::Table table;
    if (query.table == u"dCurrent"_s)
        table = YearReader::Table::Current;
    else if (query.table == u"dHistory"_s)
        table = YearReader::Table::History;
    else {
        error = u"not a sample table: "_s + query.table;
        return false;
    }
    if (!AnalysisDb::IsValueColumn(query.table, query.column)) {
        error = u"not a value column: "_s + query.column;
        return false;
    }
    // An inverted span is no error: it succeeds with an empty list.
    if (query.from > query.to)
        return true;
    // The column has passed IsValueColumn, so the digits after its first letter are taken as the
    // channel.
    const int channel = QStringView(query.column).mid(1).toInt();
    YearReader reader(conn);
    // The reader's span leaves out its end: one second more includes it.
    const QDateTime end = YearReader::FromWallSeconds(YearReader::WallSeconds(query.to) + 1);
    bool cancelled = false;
    const bool ok = reader.Read(query.idfac, table, {channel}, query.from, end,
                                [&](qint64 wallSeconds, const double* values) {
        if (cancelled)
            return;
        // The flag is looked at only when out.size() is a multiple of 65536, the first row
        // included, keeping the atomic load off most rows; once it is seen set, the remaining rows
        // are not stored.
        if (cancel && (out.size() & 0xffff) == 0 && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return;
        }
        out.push_back({values[0], PackWallSeconds(wallSeconds)});
    });
    if (!ok) {
        error = reader.LastError();
        return false;
    }
    // The points read before the cancel stay in out, but the call reports failure.
    if (cancelled) {
        error = u"cancelled"_s;
        return false;
    }
    return true;
}

bool LoadWave(WorkGuard& work, const DbConnectionSettings& settings, const WaveQuery& query,
              std::vector<tagWavePoint>& out, QString& error)
{
    DbConnection conn;
    work.Guard(conn);
    if (!conn.Open(settings, u"wavechart", DbKind::Data)) {
        error = conn.LastError();
        return false;
    }
    return LoadWave(conn, query, out, error, &work.CancelFlag());
}

QString WavePointTime(const tagWavePoint& point)
{
    return PackedTimeText(point.time);
}
