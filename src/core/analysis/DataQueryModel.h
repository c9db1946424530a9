#pragma once

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DataRows.h"
#include "core/analysis/ListSource.h"
#include "core/registry/StationEqu.h"

#include <QAbstractTableModel>
#include <QDateTime>

// The data query's list: the samples of one station from one table over a span,
// one row per sample time with the station's listed channels formatted as cells.
// The rows are read in portions: the first screen comes at once, the rest as the
// view scrolls or as the caller reads on (ReadMore). Cells are formatted when they
// are shown, so a year of one-minute rows costs its numbers only.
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
    // included); the list is emptied first. Reads the first portion.
    Start BeginQuery(AnalysisDb& db, const QString& table, const QDateTime& from, const QDateTime& to);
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
    CStationEqu m_station;
    DataRows m_rows;
    DataRowCursor m_cursor;
    Query m_lastQuery;
    QString m_error;
};
