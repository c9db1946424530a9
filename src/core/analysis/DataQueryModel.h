#pragma once

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DataRows.h"
#include "core/analysis/ListSource.h"
#include "core/registry/StationEqu.h"

#include <QAbstractTableModel>
#include <QDateTime>

#include <atomic>
#include <functional>

// The data query's list: the samples of one station from one table over a span,
// one row per sample time with the station's listed channels formatted as cells.
// The rows are read in portions: the first screen comes at once, the rest as the
// view scrolls or as the caller reads on (ReadMore). Cells are formatted when they
// are shown, so a year of one-minute rows costs its numbers only. A window
// reads them elsewhere instead (ReadQuery, on a worker) and lists them as they
// come (StartListing, Append).
class DataQueryModel : public QAbstractTableModel, public ListSource
{
    Q_OBJECT

public:
    explicit DataQueryModel(QObject* parent = nullptr);

    // The columns of the station (the time, then one per listed channel); the rows go.
    void SetStation(const CStationEqu& station);
    const CStationEqu& Station() const { return m_station; }
    void Clear();

    enum class Start {
        Started,      // rows are being read (ReadMore until IsReading is false)
        NoColumns,    // the station lists no channel: nothing to read
        Empty,        // no row in the span
        Failed        // a database error (Error())
    };
    // Starts the query of the station's rows of `table` in [from, to] (both ends
    // included); the list is emptied first. Reads the first portion. `db`
    // outlives the reading.
    Start BeginQuery(AnalysisDb& db, const QString& table, const QDateTime& from, const QDateTime& to);
    // The start of such a query on `cursor`: its rows counted, the cursor
    // opened on them when there are any (Started); `error` on failure.
    static Start OpenQuery(AnalysisDb& db, DataRowCursor& cursor, const QString& table, const CStationEqu& station,
                           const QDateTime& from, const QDateTime& to, QString* error);
    // Reads up to maxRows further rows; false on a database error (the rows read
    // so far stay).
    bool ReadMore(std::size_t maxRows);
    bool IsReading() const { return !m_cursor.AtEnd(); }
    void StopReading() { m_cursor.Close(); }
    const QString& Error() const { return m_error; }

    // What the last query asked for: the list shows exactly these rows.
    struct Query {
        bool valid = false;
        QString table;
        int idfac = -1;
        QDateTime from;
        QDateTime to;
    };
    const Query& LastQuery() const { return m_lastQuery; }

    // The list of a query read elsewhere: emptied and headed for `query`
    // (LastQuery), the rows following with Append.
    void StartListing(const Query& query);
    void Append(const DataRows& portion);

    // Removes rows that repeat the time of the row above; the number left.
    qsizetype ClearDuplicateTimes();

    // The rows as read (times and values).
    const DataRows& Rows() const { return m_rows; }

    // --- QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // --- ListSource
    // No columns before a station is chosen; then the time and one per channel.
    int ListColumnCount() const override { return m_station.FacIndex < 0 ? 0 : 1 + m_station.ChannelCount(); }
    QString ListHeading(int column) const override;
    qsizetype ListRowCount() const override { return qsizetype(m_rows.size()); }
    QString ListCell(qsizetype row, int column) const override;
    void AppendListCellUtf8(qsizetype row, int column, QByteArray& out) const override;

    // Rows read per portion when the view asks for more.
    static constexpr std::size_t kPortion = 2000;

signals:
    // The reading ended (ok false after a database error).
    void readingFinished(bool ok);

private:
    void AppendRows(const DataRows& portion);

    CStationEqu m_station;
    DataRows m_rows;
    DataRowCursor m_cursor;
    Query m_lastQuery;
    QString m_error;
};

// One portion of a query read off the GUI thread: the first says how the
// query started, each carries the rows read since the one before; a failure
// ends the reading with its error.
struct QueryPortion
{
    DataQueryModel::Start start = DataQueryModel::Start::Started;
    DataRows rows;
    bool ok = true;
    QString error;
};

// Reads the station's rows of a query on `db`, as BeginQuery and ReadMore
// would, and hands them out: the first portion (kPortion rows) at once, the
// rest of the span as it comes. Ends early, handing out nothing more, once
// `cancel` is set.
void ReadQuery(AnalysisDb& db, const CStationEqu& station, const DataQueryModel::Query& query,
               const std::function<void(QueryPortion)>& hand, const std::atomic<bool>& cancel);
