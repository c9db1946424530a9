/*
 * Serves one station's query rows to Qt views, and to list export through ListSource. Rows stay in
 * m_rows as packed times and raw values, and become text only when a cell is asked for. BeginQuery
 * counts the rows and opens the cursor through OpenQuery, then reads the first portion. fetchMore
 * and ReadMore pull further portions until the cursor ends, which emits readingFinished. ReadQuery
 * runs the same OpenQuery on a worker and hands out QueryPortion values, which the model takes
 * through StartListing and Append.
 */
#include "core/analysis/DataQueryModel.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/CellFormat.h"
#include "core/registry/ChannelElementText.h"
#include "core/common/ResStrings.h"

#include <limits>
#include <utility>

DataQueryModel::DataQueryModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void DataQueryModel::SetStation(const CStationEqu& station)
{
    // The cursor is closed before the station changes, so no further portion is read at the old
    // width. The row width becomes the new channel count and the last query is forgotten.
    beginResetModel();
    m_cursor.Close();
    m_station = station;
    m_rows.Clear();
    m_rows.columns = station.ChannelCount();
    m_lastQuery = {};
    endResetModel();
}

void DataQueryModel::Clear()
{
    // Unlike SetStation, this keeps the station, its row width and the last query.
    beginResetModel();
    m_cursor.Close();
    m_rows.Clear();
    endResetModel();
}

DataQueryModel::Start DataQueryModel::OpenQuery(AnalysisDb& db, DataRowCursor& cursor, const QString& table,
                                                const CStationEqu& station, const QDateTime& from,
                                                const QDateTime& to, QString* error)
{
    // The checks run cheapest first: a station without channels never touches the database, and a
    // count of 0 leaves the cursor closed. A negative count is how CountRows reports an error.
    if (station.ChannelCount() == 0)
        return Start::NoColumns;
    const qint64 count = db.CountRows(table, station.FacIndex, from, to);
    if (count < 0) {
        *error = db.LastError();
        return Start::Failed;
    }
    if (count < 1)
        return Start::Empty;
    if (!cursor.Open(db, table, station.FacIndex, station.EleColumns, from, to)) {
        *error = cursor.LastError();
        return Start::Failed;
    }
    return Start::Started;
}

DataQueryModel::Start DataQueryModel::BeginQuery(AnalysisDb& db, const QString& table, const QDateTime& from,
                                                 const QDateTime& to)
{
    Clear();
    m_error.clear();
    const Start start = OpenQuery(db, m_cursor, table, m_station, from, to, &m_error);
    if (start != Start::Started)
        return start;
    // The query is recorded only once the cursor is open, so on any other start the previous
    // LastQuery stays. If the first read fails, its rows and this record still stay.
    m_lastQuery = {true, table, m_station.FacIndex, from, to};
    if (!ReadMore(kPortion))
        return Start::Failed;
    return Start::Started;
}

void DataQueryModel::StartListing(const Query& query)
{
    Clear();
    m_error.clear();
    m_lastQuery = query;
}

void DataQueryModel::Append(const DataRows& portion)
{
    // A portion of another width is dropped, since Value indexes rows by m_rows.columns.
    if (portion.columns == m_rows.columns)
        AppendRows(portion);
}

void DataQueryModel::AppendRows(const DataRows& portion)
{
    // An empty portion is skipped because beginInsertRows needs last >= first. For example, 500
    // rows appended to 2000 are inserted as rows 2000 to 2499.
    if (portion.times.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(portion.size()) - 1);
    m_rows.times.insert(m_rows.times.end(), portion.times.begin(), portion.times.end());
    m_rows.values.insert(m_rows.values.end(), portion.values.begin(), portion.values.end());
    endInsertRows();
}

bool DataQueryModel::ReadMore(std::size_t maxRows)
{
    // Once at the end, nothing is read and no signal is sent again. readingFinished fires once, on
    // the read that reaches the end or fails.
    if (m_cursor.AtEnd())
        return true;
    DataRows portion;
    portion.columns = m_rows.columns;
    const bool ok = m_cursor.Next(maxRows, portion);
    AppendRows(portion);
    if (!ok)
        m_error = m_cursor.LastError();
    if (!ok || m_cursor.AtEnd())
        emit readingFinished(ok);
    return ok;
}

qsizetype DataQueryModel::ClearDuplicateTimes()
{
    beginResetModel();
    CollapseDuplicateTimes(m_rows);
    endResetModel();
    return qsizetype(m_rows.size());
}

int DataQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ListColumnCount();
}

QVariant DataQueryModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    return ListCell(index.row(), index.column());
}

QVariant DataQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return ListHeading(section);
}

bool DataQueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_cursor.AtEnd();
}

void DataQueryModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        ReadMore(kPortion);
}

QString DataQueryModel::ListHeading(int column) const
{
    if (column == 0)
        return LoadResString(AnalysisIds::kStrRecordTime);
    const int i = column - 1;
    if (i < 0 || i >= m_station.ChannelCount())
        return {};
    return ElementHeading(m_station.EleNames.value(i), m_station.EleUnits.value(i));
}

QString DataQueryModel::ListCell(qsizetype row, int column) const
{
    QByteArray text;
    AppendListCellUtf8(row, column, text);
    return QString::fromLatin1(text);
}

void DataQueryModel::AppendListCellUtf8(qsizetype row, int column, QByteArray& out) const
{
    // Columns 0 to m_rows.columns are valid: 0 is the time and column c is value c − 1. Any other
    // row or column appends nothing.
    if (row < 0 || std::size_t(row) >= m_rows.size() || column < 0 || column > m_rows.columns)
        return;
    if (column == 0) {
        AppendPackedTime(out, m_rows.times[std::size_t(row)]);
        return;
    }
    const int i = column - 1;
    AppendCell(out, m_rows.Value(std::size_t(row), i), m_station.EleDots.value(i), m_station.EleCodes.value(i));
}

void ReadQuery(AnalysisDb& db, const CStationEqu& station, const DataQueryModel::Query& query,
               const std::function<void(QueryPortion)>& hand, const std::atomic<bool>& cancel)
{
    DataRowCursor cursor;
    QueryPortion portion;
    portion.rows.columns = station.ChannelCount();
    portion.start = DataQueryModel::OpenQuery(db, cursor, query.table, station, query.from, query.to, &portion.error);
    portion.ok = portion.start != DataQueryModel::Start::Failed;
    // The first screen, then the rest of the span in one go.
    std::size_t maxRows = DataQueryModel::kPortion;
    while (portion.ok && portion.start == DataQueryModel::Start::Started && !cursor.AtEnd()) {
        // A cancel returns without handing out the portion under way.
        if (cancel.load())
            return;
        portion.ok = cursor.Next(maxRows, portion.rows);
        if (!portion.ok)
            portion.error = cursor.LastError();
        // After the first portion of kPortion rows is handed out, a fresh portion of the same
        // width takes its place. The limit is then lifted, so the next Next reads on to the end.
        // The last portion, which may also carry a NoColumns, Empty or Failed start or a read
        // error, is handed out after the loop.
        if (portion.ok && !cursor.AtEnd()) {
            hand(std::exchange(portion, QueryPortion{}));
            portion.rows.columns = station.ChannelCount();
            maxRows = std::numeric_limits<std::size_t>::max();
        }
    }
    if (!cancel.load())
        hand(std::move(portion));
}
